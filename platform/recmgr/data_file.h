// Whole data files, for the work the BTRV call has no operation for:
// whether a file exists and removing one, wherever the record manager
// keeps its files now (SQLite files, or the database server that ZTSERVER
// names; storage.h).
#pragma once

#include <memory>
#include <string>

#include "platform/recmgr/storage.h"

namespace zt {

// True when the data files live on a database server (ZTSERVER is set).
bool data_on_server();

// Sets `*exists` to whether there is a data file at `path`.  Returns 0, or
// the status that kept the record manager from finding out (91, 94).
[[nodiscard]] int data_file_exists(const std::string& path, bool* exists);

// Removes the data file at `path`: 0, 12 when there is none, 85 when
// another opener holds it, 91 or 94 when the server fails.
[[nodiscard]] int remove_data_file(const std::string& path);

// Gives the data file at `from` the path `to`, never replacing a file
// there: 0, 12 when there is none at `from`, 59 when `to` is taken.
[[nodiscard]] int rename_data_file(const std::string& from, const std::string& to);

// Tries once to take the guard of the data file at `path` on the engine of
// the firm's files (storage.h's try_guard): 0 (with or without a guard),
// 85 while another process holds it, another status with `*why` filled.
[[nodiscard]] int try_data_file_guard(const std::string& path, std::unique_ptr<FileGuard>* guard, GuardFailure* why);

// True when a file a run makes for itself belongs with the firm's files
// (storage.h's keeps_run_files); false when the run keeps it on this
// machine, in a directory of its own (keep_files_here).
bool run_files_with_firm();

// Keeps the files under the directory `dir`, which this process made for
// files of its own, in SQLite files on this machine (engine_choice.h).
void keep_files_here(const std::string& dir);

}  // namespace zt
