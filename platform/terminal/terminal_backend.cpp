/*
 * Sets up curses for a fixed 80 x 25 screen, paints cells on it and turns its input into key
 * codes. open_terminal_backend checks the terminal, starts curses, then arms the clean-up and
 * hands out the backend. Keys pass from wget_wch through next_key to decode_terminal_key; one that
 * a waiting test has read stays in pending_ until read_key takes it. The backend, the signal
 * handler and the exit hook share g_curses_active, which tells whether endwin is still due.
 */
#include "platform/terminal/terminal_backend.h"

#include <langinfo.h>

#ifndef _XOPEN_SOURCE_EXTENDED
// Must come before curses.h, which declares the wide-character calls used below (setcchar,
// wget_wch) only when asked.
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/cp437.h"
#include "platform/run_end/temporary_files.h"
#include "platform/terminal/key_codes.h"

namespace zt {

namespace {

// How long curses waits after an Esc byte for the rest of a key sequence; a lone Esc key is
// reported after this delay.
constexpr int kEscapeDelayMs = 60;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Set while curses owns the terminal; read by the signal and exit handlers.
volatile sig_atomic_t g_curses_active = 0;
struct sigaction g_old_actions[3];

// The flag is cleared before endwin, so a second call, such as the exit hook after end(), does
// nothing.
void restore_terminal() {
  if (g_curses_active) {
    g_curses_active = 0;
    endwin();
  }
}

// The signal is blocked while its handler runs, so the raised one takes effect on return, by then
// with the default action: the process ends as killed by that signal.
void on_signal(int sig) {
  restore_terminal();
  remove_temporary_files();
  signal(sig, SIG_DFL);
  raise(sig);
}

void install_signal_handlers() {
  struct sigaction sa{};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &sa, &g_old_actions[i]);
}

void remove_signal_handlers() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_old_actions[i], nullptr);
}

// PC colour numbers (blue = 1, green = 2, red = 4) to curses colours.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

class TerminalBackend final : public ConsoleBackend {
 public:
  explicit TerminalBackend(SCREEN* screen) : screen_(screen) {
    colours_ = has_colors() && COLOR_PAIRS > 64;
    if (colours_) {
      start_color();
      // Pairs 1 to 64, numbered as attributes_of computes them; pair 0 is curses' own default
      // pair.
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 8; ++fg)
          init_pair(static_cast<short>(1 + bg * 8 + fg), kCursesColour[fg], kCursesColour[bg]);
    }
  }

  void draw(const Cell* cells, int cursor_row, int cursor_col, bool cursor_visible) override {
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenCols; ++c) {
        const Cell& cell = cells[r * kScreenCols + c];
        wchar_t wc[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), 0};
        cchar_t cc;
        attr_t attrs;
        short pair;
        attributes_of(cell.attr, &attrs, &pair);
        // The mask leaves out the bold bit, so attribute 08h is blanked as well as 00h.
        if ((cell.attr & 0x77) == 0) wc[0] = L' ';  // black on black shows nothing
        setcchar(&cc, wc, attrs, pair, nullptr);
        mvwadd_wch(stdscr, r, c, &cc);
      }
    }
    curs_set(cursor_visible ? 1 : 0);
    // Comes after the cells because each mvwadd_wch moves the cursor.
    wmove(stdscr, cursor_row, cursor_col);
    wrefresh(stdscr);
  }

  int read_key() override {
    if (pending_ >= 0) {
      int k = pending_;
      pending_ = -1;
      return k;
    }
    // next_key(-1) also gives -1 for a resize or an unknown key, so the wait starts again.
    for (;;) {
      int k = next_key(-1);
      if (k >= 0) return k;
    }
  }

  bool key_waiting() override {
    if (pending_ < 0) pending_ = next_key(0);
    return pending_ >= 0;
  }

  // A resize or an unknown key uses up the wait: the result is then false before `ms` has passed.
  bool wait_for_key(int ms) override {
    if (pending_ < 0) pending_ = next_key(ms);
    return pending_ >= 0;
  }

  void bell() override { ::beep(); }
  bool has_colors() override { return colours_; }

  // The signal handlers stay installed while the child runs; with the flag at 0 they leave the
  // terminal modes alone.
  void suspend() override {
    endwin();
    g_curses_active = 0;
  }

  void resume() override {
    g_curses_active = 1;
    reset_prog_mode();
    // The child may have written anywhere, so the whole screen is repainted, not just the cells
    // curses believes changed.
    clearok(stdscr, TRUE);
    wrefresh(stdscr);
  }

  void end() override {
    restore_terminal();
    remove_signal_handlers();
    delscreen(screen_);
    screen_ = nullptr;
  }

 private:
  // Example: 1Eh gives fg 6, bg 1 and bold; with colours_ set that is pair 1 + 8 + 6 = 15,
  // otherwise bold and reverse. Bit 80h is ignored.
  void attributes_of(uint8_t attr, attr_t* attrs, short* pair) const {
    int fg = attr & 0x07, bg = (attr >> 4) & 0x07;
    *attrs = (attr & 0x08) ? A_BOLD : A_NORMAL;
    *pair = 0;
    if (colours_) {
      *pair = static_cast<short>(1 + bg * 8 + fg);
    } else if (bg != 0) {
      *attrs |= A_REVERSE;
    }
  }

  // One key within `ms` milliseconds (-1: wait, 0: do not wait); -1 when
  // none came or it meant nothing.
  int next_key(int ms) {
    wtimeout(stdscr, ms);
    wint_t value;
    int rc = wget_wch(stdscr, &value);
    if (rc == ERR) return -1;
    if (rc == KEY_CODE_YES && value == KEY_RESIZE) {
      clearok(stdscr, TRUE);
      wrefresh(stdscr);
      return -1;
    }
    return decode_terminal_key(static_cast<int>(value), rc == KEY_CODE_YES);
  }

  SCREEN* screen_;
  bool colours_ = false;
  int pending_ = -1;
};

// Sequences some terminals send that their terminfo entry may not name.
void define_extra_keys() {
  static const struct {
    const char* seq;
    int key;
  } kExtra[] = {
      {"\033[1~", KEY_HOME}, {"\033[4~", KEY_END},   {"\033[7~", KEY_HOME}, {"\033[8~", KEY_END},
      {"\033[H", KEY_HOME},  {"\033[F", KEY_END},    {"\033OH", KEY_HOME},  {"\033OF", KEY_END},
      {"\033[3~", KEY_DC},   {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE}, {"\033OP", KEY_F(1)},
      {"\033OQ", KEY_F(2)},  {"\033OR", KEY_F(3)},   {"\033OS", KEY_F(4)},  {"\033[11~", KEY_F(1)},
      {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)}, {"\033[15~", KEY_F(5)},
      {"\033[17~", KEY_F(6)}, {"\033[18~", KEY_F(7)}, {"\033[19~", KEY_F(8)}, {"\033[20~", KEY_F(9)},
      {"\033[21~", KEY_F(10)}, {"\033[[A", KEY_F(1)}, {"\033[[B", KEY_F(2)}, {"\033[[C", KEY_F(3)},
      {"\033[[D", KEY_F(4)}, {"\033[[E", KEY_F(5)},  {"\033[A", KEY_UP},    {"\033[B", KEY_DOWN},
      {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},   {"\033OA", KEY_UP},    {"\033OB", KEY_DOWN},
      {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},
  };
  // key_defined gives 0 only for a sequence that is neither bound nor the start of a longer one,
  // so terminfo's own bindings win.
  for (const auto& e : kExtra)
    if (key_defined(e.seq) == 0) define_key(e.seq, e.key);
}

void restore_at_exit() { restore_terminal(); }

}  // namespace

// `is_function` is needed because the numbers overlap: character U+0103 has the same value as
// KEY_UP.
int decode_terminal_key(int value, bool is_function) {
  if (!is_function) {
    switch (value) {
      case 0x7F:  // the Backspace key of most terminals
      case 0x08:
        return kKeyBackspace;
      case '\n':
      case '\r':
        return kKeyEnter;
      default:
        // Esc and Tab pass through here unchanged; characters above FFh are dropped.
        return value >= 0 && value < 0x100 ? value : -1;
    }
  }
  // F3 gives 73Bh + 2 = 73Dh, which is kKeyQuit.
  if (value >= KEY_F(1) && value <= KEY_F(10)) return kKeyF1 + (value - KEY_F(1));
  switch (value) {
    case KEY_UP: return kKeyUp;
    case KEY_DOWN: return kKeyDown;
    case KEY_LEFT: return kKeyLeft;
    case KEY_RIGHT: return kKeyRight;
    // KEY_A1, A3, C1 and C3 are the corners of the numeric keypad.
    case KEY_HOME:
    case KEY_FIND:
    case KEY_A1: return kKeyHome;
    case KEY_END:
    case KEY_SELECT:
    case KEY_C1: return kKeyEnd;
    case KEY_PPAGE:
    case KEY_A3: return kKeyPgUp;
    case KEY_NPAGE:
    case KEY_C3: return kKeyPgDn;
    case KEY_DC: return kKeyDel;
    case KEY_BACKSPACE: return kKeyBackspace;
    case KEY_ENTER: return kKeyEnter;
    default: return -1;
  }
}

std::unique_ptr<ConsoleBackend> open_terminal_backend(std::string* error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "No terminal: run the program on a terminal, or give it a key script in ZTKEYS.";
    return nullptr;
  }
  // Must precede newterm, as curses takes the character encoding from the locale.
  std::setlocale(LC_ALL, "");
  // The frame, shadow and field dots are drawn as Unicode characters; under
  // a locale without UTF-8 (LANG unset) they would not appear at all.
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  set_escdelay(kEscapeDelayMs);
  // newterm returns null on an unusable terminal type, where initscr would end the process.
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    const char* term = std::getenv("TERM");
    *error = std::string("Cannot use the terminal type \"") + (term ? term : "") + "\".";
    return nullptr;
  }
  set_term(screen);
  if (LINES < kScreenRows || COLS < kScreenCols) {
    // Copied first, since the message is built after the screen is gone.
    int rows = LINES, cols = COLS;
    endwin();
    delscreen(screen);
    *error = "Terminal too small (" + std::to_string(cols) + " x " + std::to_string(rows) +
             "): these programs need 80 x 25.";
    return nullptr;
  }
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  define_extra_keys();
  // Set before the handlers go in, so a signal arriving at once still restores the terminal.
  g_curses_active = 1;
  install_signal_handlers();
  static bool exit_hook = false;
  if (!exit_hook) {
    std::atexit(restore_at_exit);
    exit_hook = true;
  }
  return std::make_unique<TerminalBackend>(screen);
}

}  // namespace zt
