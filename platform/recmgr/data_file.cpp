/*
 * Forwards each whole-file request to the engine current_engine() returns at that moment and hands
 * its status back unchanged.
 */
#include "platform/recmgr/data_file.h"

#include "platform/recmgr/pg_connection.h"
#include "platform/recmgr/storage.h"

namespace zt {

bool data_on_server() { return !server_conninfo().empty(); }

int data_file_exists(const std::string& path, bool* exists) {
  *exists = false;
  return current_engine()->exists(path, exists);
}

int remove_data_file(const std::string& path) { return current_engine()->drop(path); }

int rename_data_file(const std::string& from, const std::string& to) { return current_engine()->rename(from, to); }

}  // namespace zt
