// The guard of a data file kept in SQLite files (storage.h's try_guard):
// an exclusive flock() on a small companion file "<path>.lock" beside it.
// The operating system drops the lock when the process ends in any way, so
// a run that crashed never blocks the next one.  The lock file stays in
// the directory (removing it would let two processes lock two different
// files of one name).
#pragma once

#include <memory>
#include <string>

#include "platform/recmgr/storage.h"

namespace zt {

// Tries once to take the guard of `path`, as StorageEngine::try_guard.
// The lock file is opened for writing where possible (network file
// systems lock only files open for writing), else for reading, so that a
// lock file made by another user's run serves as well; one that exists but
// cannot be opened, or is not a regular file, is a failure (it may guard
// another run's file); it is never reached through a symbolic link.
[[nodiscard]] int try_lock_file_guard(const std::string& path, std::unique_ptr<FileGuard>* guard, GuardFailure* why);

}  // namespace zt
