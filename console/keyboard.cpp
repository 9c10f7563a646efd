/*
 * Reads keys from the console backend and builds field, date and yes/no entry on them. The entry
 * routines loop on wait_key, which keeps the clock current until a key is there and then takes it
 * through get_key, where help and F5 are translated. The screen is flushed before each read, so
 * echoed characters appear before the next wait. With no backend a read gives QUIT, which ends the
 * entry loops.
 */
#include "console/keyboard.h"

#include <cctype>
#include <string>

#include "console/backend.h"
#include "console/clock.h"
#include "console/help.h"
#include "console/screen.h"
#include "util/dates.h"

namespace zt {

namespace {

constexpr char kFieldDot = static_cast<char>(0xFA);
constexpr int kDateLength = 8;

// How often a waiting read looks at the clock.
constexpr int kClockPollMs = 250;

bool is_slash_position(int p) { return p == 2 || p == 5; }

}  // namespace

int get_key() {
  ConsoleBackend* b = console_backend();
  if (b == nullptr) return kKeyQuit;
  flush_screen();
  int key = b->read_key();
  if (key == kKeyF5) return kKeyF5Delivered;
  // F1, the help key of today's keyboards, works as Esc does.
  if (key == kKeyEsc || key == kKeyF1) {
    run_help();
    return kKeyAfterHelp;
  }
  return key;
}

// The wait is cut into slices of kClockPollMs so that the clock can be redrawn between them; the
// key itself is left for get_key to take.
int wait_key() {
  ConsoleBackend* b = console_backend();
  if (b == nullptr) return kKeyQuit;
  while (!b->key_waiting()) {
    update_clock();
    flush_screen();
    if (b->wait_for_key(kClockPollMs)) break;
  }
  return get_key();
}

bool key_waiting() {
  ConsoleBackend* b = console_backend();
  if (b == nullptr) return false;
  flush_screen();
  return b->key_waiting();
}

int edit_field(char* buffer, int max_len) {
  if (max_len < 0) max_len = 0;
  // put_char leaves the cursor in place, so typing starts on the first dot.
  put_char(kFieldDot, 1, max_len);
  int p = 0;
  for (;;) {
    int key = wait_key();
    if (key == kKeyEnter) {
      buffer[p] = '\0';
      return p;
    }
    if (key == kKeyQuit) return -1;
    if (key == kKeyBackspace) {
      if (p > 0) {
        tty_char('\b');
        // The backspace only moved the cursor; this puts the dot back over the erased character.
        put_char(kFieldDot, 1, 1);
        --p;
        buffer[p] = ' ';
      }
    } else if (key >= 0x20 && key <= 0x7E) {
      if (p < max_len) {
        char ch = static_cast<char>(std::toupper(key));
        buffer[p++] = ch;
        tty_char(ch);
      } else {
        beep();
      }
    } else {
      // Codes outside 20h to 7Eh land here, including the 71Bh after help; the entry so far is
      // kept.
      beep();
    }
  }
}

int32_t edit_date(std::string_view mask) {
  // A short mask is filled from the default by position: "12" becomes "12/00/00".
  std::string text(mask.substr(0, kDateLength));
  static constexpr char kDefaultMask[] = "00/00/00";
  while (static_cast<int>(text.size()) < kDateLength) text.push_back(kDefaultMask[text.size()]);
  int row, start;
  get_cursor(&row, &start);
  int p = 0;
  int key;
  for (;;) {
    key = wait_key();
    if (key == kKeyEnter || key == kKeyQuit || key == kKeyF10) break;
    if (key == kKeyRight) {
      // Right stops at the last digit, position 7; only typing that digit reaches 8, where further
      // digits beep.
      if (p < kDateLength - 1) {
        ++p;
        if (is_slash_position(p)) ++p;
      }
    } else if (key == kKeyLeft || key == kKeyDel || key == kKeyBackspace) {
      if (p > 0) {
        --p;
        if (is_slash_position(p)) --p;
      }
    } else if (key >= '0' && key <= '9' && p < kDateLength) {
      tty_char(static_cast<char>(key));
      text[p++] = static_cast<char>(key);
      // After "12" p is 2, a slash, so it moves on to 3.
      if (is_slash_position(p)) ++p;
    } else {
      beep();
    }
    // tty_char moved the cursor by one cell only; this brings it back in line with p after a
    // skipped slash.
    set_cursor(row, start + p);
  }
  if (key == kKeyQuit) return -1;
  if (key == kKeyF10) {
    // Today's date replaces the whole field, wherever the cursor stood.
    set_cursor(row, start);
    put_string(today_text(), 1);
    return static_cast<int32_t>(today_date());
  }
  if (text_day_number(text) < 5) return 0;
  return static_cast<int32_t>(parse_date(text));
}

int ask_yes_no(int strict) {
  for (;;) {
    int key = wait_key();
    if (key == 'Y' || key == 'y') return 1;
    // Tested before strict, so QUIT gives -1 in both modes.
    if (key == kKeyQuit) return -1;
    if (!strict) return 0;
    if (key == 'N' || key == 'n') return 0;
  }
}

void set_enhanced_keyboard(bool /*enhanced*/) {}

}  // namespace zt
