// A small console program for the terminal and key script tests: draws a
// window, the message rows and the clock, then reads keys with wait_key and
// writes each key code (hex) to the log file and on row 12 until "q".
#include <unistd.h>

#include <cstdio>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/program_style.h"
#include "console/screen.h"
#include "preneed/pnsales_profile.h"
#include "util/text.h"

int main(int argc, char** argv) {
  // Help (Esc, F1) names the calling program: the probe stands in for pnsales.
  zt::set_program_style(zt::kStylePnsales);
  if (zt::console_start() != 0) return 1;
  FILE* log = argc > 1 ? std::fopen(argv[1], "w") : nullptr;
  zt::open_window(30, 5, 50, 9);
  zt::put_text(6, 33, "Console probe", 4);
  zt::put_text(22, 1, "Message row 22", 1);
  zt::put_text(23, 1, "Press keys; q ends", 1);
  bool ahead = zt::key_waiting();
  if (log) {
    std::fprintf(log, "ready %d ahead=%d\n", static_cast<int>(getpid()), ahead ? 1 : 0);
    std::fflush(log);
  }
  for (;;) {
    zt::set_cursor(12, 30);
    int key = zt::wait_key();
    zt::put_text(12, 30, zt::strprintf("Key %04X", key), 1);
    if (log) {
      std::fprintf(log, "%04X\n", key);
      std::fflush(log);
    }
    if (key == 'q') break;
  }
  if (log) std::fclose(log);
  zt::program_exit(0);
}
