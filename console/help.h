// The help key: starts the package's help program "helper" (through PATH)
// with the help block shared with it, waits for it, and returns.
#pragma once

namespace zt {

// Runs the help program; shows "Error returned from HELP subsystem - %d, %d"
// and waits for a key when it cannot be started.
void run_help();

}  // namespace zt
