// The console's side of the backend (platform/terminal/backend.h): the
// screen and keyboard routines reach the backend through console_backend();
// console.cpp chooses and owns it.
#pragma once

#include "console/screen.h"
#include "platform/terminal/backend.h"

namespace zt {

// The backend in use; nullptr before console_start.  Without a backend the
// screen routines still fill the cell buffer and every key read gives QUIT.
ConsoleBackend* console_backend();

// Sends the cell buffer to the backend when it changed since the last time.
void flush_screen();
// Forces the next flush_screen to send the whole buffer (after a child
// program drew on the terminal).
void mark_screen_dirty();

// Back to the start-up state: blank screen, empty stacks, no beeps counted.
void reset_screen();

}  // namespace zt
