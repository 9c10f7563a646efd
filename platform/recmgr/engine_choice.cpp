/*
 * Chooses between the SQLite engine and the database server's. A process-wide list of private
 * directories, guarded by a mutex, is looked at first; a path outside them gets the engine that
 * server_conninfo() selects at that call.
 */
#include "platform/recmgr/engine_choice.h"

#include <mutex>
#include <vector>

#include "platform/recmgr/pg_connection.h"

namespace zt {

namespace {

std::mutex g_private_mu;

// The private directories, each with its trailing "/".
std::vector<std::string>& private_directories() {
  static auto* dirs = new std::vector<std::string>;  // never destroyed: used up to the exit hooks
  return *dirs;
}

bool in_private_directory(const std::string& path) {
  std::lock_guard<std::mutex> g(g_private_mu);
  for (const std::string& dir : private_directories())
    if (path.compare(0, dir.size(), dir) == 0) return true;
  return false;
}

}  // namespace

StorageEngine* current_engine() { return server_conninfo().empty() ? sqlite_engine() : postgres_engine(); }

StorageEngine* engine_for(const std::string& path) {
  return in_private_directory(path) ? sqlite_engine() : current_engine();
}

void add_private_directory(const std::string& dir) {
  std::lock_guard<std::mutex> g(g_private_mu);
  // The closing slash keeps the prefix test to whole directory names: "/tmp/run1/" matches
  // "/tmp/run1/a" but not "/tmp/run10/a".
  private_directories().push_back(dir.empty() || dir.back() == '/' ? dir : dir + "/");
}

}  // namespace zt
