// The console backend on a real terminal (ncursesw): the 80 x 25 cells in
// the top-left corner, code page 437 shown as Unicode, attribute bytes as
// colour pairs (or bold / reverse without colours), keys decoded to the
// package's key codes.  The terminal is restored on every way out: end(),
// exit, SIGINT, SIGTERM and SIGHUP.
#pragma once

#include <memory>
#include <string>

#include "platform/terminal/backend.h"

namespace zt {

// Opens the terminal; nullptr with the reason in *error when standard input
// or output is no terminal, the terminal type is unknown or it is smaller
// than 80 x 25.
std::unique_ptr<ConsoleBackend> open_terminal_backend(std::string* error);

// Key code of what ncurses' wget_wch gave (`is_function`: KEY_CODE_YES);
// -1 for nothing the programs know.
int decode_terminal_key(int value, bool is_function);

}  // namespace zt
