// Files a run writes under temporary names beside their targets, removed
// however the run ends: when the process exits (a spent key script, a
// start-up error, any exit without the file committed) and when SIGINT,
// SIGTERM or SIGHUP ends it.  A document or CSV file is put in place only
// by its own commit; what was never committed leaves nothing behind.
#pragma once

#include <string>

namespace zt {

// Remembers a temporary file to remove at the run's end.  Returns its slot
// for forget_temporary_file, or -1 when the table is full (the file is then
// removed only by its owner).  The first call installs the exit and signal
// clean-up.
int remember_temporary_file(const std::string& path);
// The temporary file of `slot` was renamed into place or removed by its
// owner: nothing to do for it at the end.
void forget_temporary_file(int slot);

// Removes every temporary file still remembered.  Safe in a signal handler.
void remove_temporary_files();

}  // namespace zt
