// Start and end of the console for a program run.
//
// With answers given in advance (console/answers.h) there is no operator:
// nothing is drawn and no key is read from anywhere.  With ZTKEYS set the
// keys come from the key script and nothing is drawn on a terminal
// (ZTSCREEN receives the screen at every wait and at exit);
// otherwise the terminal is used and left as it was found on every way out
// (normal end, exit status 1, SIGINT, SIGTERM, SIGHUP).
#pragma once

namespace zt {

// Opens the console backend.  Returns 0, or 1 after a clear message on
// standard error when there is no usable terminal (none, or smaller than
// 80 x 25) and no key script.
[[nodiscard]] int console_start();

// In-process tests: starts the script backend with the key script text
// itself (same token syntax as a ZTKEYS file) and the clock fixed at
// `clock` ("YYYY-MM-DD HH:MM").  No screen file is written.  May be called
// again to start afresh (screen, stacks, clock and keys reset).
[[nodiscard]] int console_start_with_keys(const char* script, const char* clock = "1995-06-15 10:05");

// Keys of the running key script not yet read (0 without a script).
int script_keys_left();

// Writes the final screen (test interface), restores the terminal.  Safe to
// call more than once.
void console_end();

// Ends the console and the process with the exit status.
[[noreturn]] void program_exit(int status);

}  // namespace zt
