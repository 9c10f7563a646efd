/*
 * Forwards each whole-file operation to a storage engine while holding the record manager's lock.
 * Existence, removal and renaming choose the engine by path, so that a run's private files are
 * found in SQLite; the guard goes to the firm's engine whatever the path.
 */
#include "platform/recmgr/data_file.h"

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/engine_choice.h"
#include "platform/recmgr/pg_connection.h"

namespace zt {

bool data_on_server() { return !server_conninfo().empty(); }

// Each holds the record manager's lock: the engine's state (the server's
// session) is shared with the open files.
int data_file_exists(const std::string& path, bool* exists) {
  *exists = false;
  auto held = hold_record_manager();
  return engine_for(path)->exists(path, exists);
}

int remove_data_file(const std::string& path) {
  auto held = hold_record_manager();
  return engine_for(path)->drop(path);
}

int rename_data_file(const std::string& from, const std::string& to) {
  auto held = hold_record_manager();
  // The engine is chosen by `from` alone; `to` has no part in the choice.
  return engine_for(from)->rename(from, to);
}

int try_data_file_guard(const std::string& path, std::unique_ptr<FileGuard>* guard, GuardFailure* why) {
  auto held = hold_record_manager();
  return current_engine()->try_guard(path, guard, why);
}

bool run_files_with_firm() { return current_engine()->keeps_run_files(); }

void keep_files_here(const std::string& dir) { add_private_directory(dir); }

}  // namespace zt
