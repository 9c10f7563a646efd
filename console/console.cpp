/*
 * Owns the process's one console backend and chooses it at start: answers given in advance come
 * first, then a key script, then the terminal. Both ways of starting end the previous backend,
 * then settle clock and keys, and reset the screen, help block and video only once a backend
 * stands. A start that fails leaves no backend behind.
 */
#include "console/console.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "console/answer_backend.h"
#include "console/backend.h"
#include "console/clock.h"
#include "console/help.h"
#include "console/script_backend.h"
#include "platform/terminal/terminal_backend.h"

namespace zt {

namespace {

// Null whenever no console is open; console_end relies on this to do its work once.
std::unique_ptr<ConsoleBackend> g_backend;

void end_at_exit() { console_end(); }

void register_exit_handler() {
  static bool registered = false;
  if (!registered) {
    // Registered while the program runs, after g_backend was constructed, so at exit the handler
    // runs before g_backend is destroyed. The flag keeps repeated starts from adding it again.
    std::atexit(end_at_exit);
    registered = true;
  }
}

bool read_file(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buf;
  // An empty file sets the fail bit on buf, not on in, so it still counts as read and gives an
  // empty text.
  buf << in.rdbuf();
  *text = buf.str();
  return !in.bad();
}

// The screen, stacks and clock as a program finds them at start-up.
void start_fresh() {
  reset_screen();
  reset_help();
  init_video();
  init_clock();
  register_exit_handler();
}

}  // namespace

ConsoleBackend* console_backend() { return g_backend.get(); }

int console_start() {
  console_end();
  end_answer_backend();
  // The clock is checked before any backend is made, so a bad value ends the start with the
  // terminal untouched.
  if (const char* clock = std::getenv("ZTCLOCK")) {
    if (!set_fixed_clock(clock)) {
      std::fprintf(stderr, "ZTCLOCK must be \"YYYY-MM-DD HH:MM\", not \"%s\"\n", clock);
      return 1;
    }
  } else {
    use_real_clock();
  }
  if (std::unique_ptr<ConsoleBackend> answers = make_answer_backend()) {
    // Answers given on the command line: no terminal, no key script.
    g_backend = std::move(answers);
  } else if (const char* keys_path = std::getenv("ZTKEYS")) {
    std::string text, error;
    std::vector<ScriptKey> keys;
    if (!read_file(keys_path, &text)) {
      std::fprintf(stderr, "Cannot read the key script %s\n", keys_path);
      return 1;
    }
    if (!parse_key_script(text, &keys, &error)) {
      std::fprintf(stderr, "Key script %s: %s\n", keys_path, error.c_str());
      return 1;
    }
    const char* screen = std::getenv("ZTSCREEN");
    g_backend = make_script_backend(std::move(keys), screen ? screen : "");
  } else {
    std::string error;
    g_backend = open_terminal_backend(&error);
    if (!g_backend) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  start_fresh();
  return 0;
}

int console_start_with_keys(const char* script, const char* clock) {
  console_end();
  end_answer_backend();
  std::vector<ScriptKey> keys;
  std::string error;
  // A null script counts as an empty one.
  if (!parse_key_script(script ? script : "", &keys, &error)) {
    std::fprintf(stderr, "Key script: %s\n", error.c_str());
    return 1;
  }
  if (!set_fixed_clock(clock ? clock : "")) {
    std::fprintf(stderr, "Bad clock \"%s\"\n", clock ? clock : "");
    return 1;
  }
  g_backend = make_script_backend(std::move(keys), "");
  start_fresh();
  return 0;
}

void console_end() {
  if (!g_backend) return;
  // Must come before the move below, after which console_backend() returns null.
  flush_screen();
  // Taken out first so that nothing re-enters the backend while it ends.
  std::unique_ptr<ConsoleBackend> b = std::move(g_backend);
  b->end();
}

void program_exit(int status) {
  // Ends the console before the exit handlers run; the registered handler then finds no backend
  // and returns at once.
  console_end();
  std::exit(status);
}

}  // namespace zt
