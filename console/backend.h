// The console backend: where the screen cells go and where keys come from.
// Two backends give the same screen: the terminal (platform/terminal/) and
// the key script of the test interface (console/script_backend.h).  The
// screen and keyboard routines reach the backend through console_backend();
// console.cpp chooses and owns it.
#pragma once

#include "console/screen.h"

namespace zt {

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // Shows the 25 x 80 cells (row by row) and the cursor.
  virtual void draw(const Cell* cells, int cursor_row, int cursor_col, bool cursor_visible) = 0;
  // Waits for the next key and returns its code as the keyboard gives it
  // (F5 as 73Fh, Esc as 1Bh; no help handling).  The script backend ends
  // the process with status 3 when the script has no key left.
  virtual int read_key() = 0;
  // True when a key is waiting; it is not taken.
  virtual bool key_waiting() = 0;
  // Waits up to `ms` milliseconds for a key; true when one is there.
  virtual bool wait_for_key(int ms) = 0;
  // The audible part of the beep.
  virtual void bell() = 0;
  // False when only monochrome attributes can be shown.
  virtual bool has_colors() = 0;
  // Hands the terminal to a child program and takes it back.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // Last act: restores the terminal or writes the final screen.  Called once.
  virtual void end() = 0;
};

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
