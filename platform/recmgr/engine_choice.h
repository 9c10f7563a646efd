// Which storage engine keeps a data file: the one place that chooses.
// Adding an engine is a choice here and its own files (storage.h).
#pragma once

#include <string>

#include "platform/recmgr/storage.h"

namespace zt {

// The engine of the firm's data files at this moment: the database
// server's when ZTSERVER is set and not empty, else SQLite files.  Read at
// every call, so that a process can be pointed elsewhere between opens.
StorageEngine* current_engine();

// The engine that keeps the file at `path`: SQLite files for a path in a
// directory this process made for files of its own (add_private_directory),
// whatever the firm's engine is; else current_engine().
StorageEngine* engine_for(const std::string& path);

// Marks `dir` (an absolute path, made by this process for its own files,
// such as a run's sort files) as kept on this machine in SQLite files.
void add_private_directory(const std::string& dir);

}  // namespace zt
