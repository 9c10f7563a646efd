// The console backend: where the screen cells go and where keys come from.
// Two backends give the same screen: the terminal (terminal_backend.h) and
// the key script of the test interface (console/script_backend.h).  The
// console's screen and keyboard routines own the one backend in use.
#pragma once

#include <cstdint>

namespace zt {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// One screen cell: code page 437 character and attribute byte.
struct Cell {
  uint8_t ch;
  uint8_t attr;
};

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

}  // namespace zt
