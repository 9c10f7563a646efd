// Starting a child program and waiting for it.
#pragma once

#include <string>
#include <vector>

namespace zt {

// Starts `program` (found through PATH) with the arguments and waits until
// it ends.  The parent ignores SIGINT and SIGQUIT meanwhile; the child gets
// them as usual.  `inherit_fd` (or -1) stays open in the child.  Returns 0
// when the program ran (its exit status in *exit_status, or 128 + signal),
// else the error number of the failed start (2 when it was not found).
[[nodiscard]] int run_child(const char* program, const std::vector<std::string>& args, int inherit_fd,
              int* exit_status);

}  // namespace zt
