#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/clock.h"
#include "console/console.h"
#include "console/key_script.h"
#include "console/screen.h"
#include "util/dates.h"

namespace zt {
namespace {

// Starts the console with the keys and puts the cursor at (10, 20), where
// the field under test is drawn.
void start(const char* keys, const char* clock = "1995-06-15 10:05") {
  ASSERT_EQ(console_start_with_keys(keys, clock), 0);
  set_cursor(10, 20);
}

// The field's cells as code page 437 bytes (FAh is the field dot).
std::string field_text(int len) {
  std::string s;
  for (int c = 20; c < 20 + len; ++c) s.push_back(static_cast<char>(screen_cell(10, c).ch));
  return s;
}

void expect_cursor(int row, int col) {
  int r, c;
  get_cursor(&r, &c);
  EXPECT_EQ(r, row);
  EXPECT_EQ(c, col);
}

TEST(KeyScript, TokensTypedAheadAndErrors) {
  std::vector<ScriptKey> keys;
  std::string error;
  ASSERT_TRUE(parse_key_script("a<Enter>\n~<F3><lt><tilde>~x<F10><BS><Del>", &keys, &error));
  const int codes[] = {'a', kKeyEnter, kKeyQuit, '<', '~', 'x', kKeyF10, kKeyBackspace, kKeyDel};
  ASSERT_EQ(keys.size(), std::size(codes));
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].code, codes[i]) << i;
  EXPECT_TRUE(keys[2].typed_ahead);
  EXPECT_TRUE(keys[5].typed_ahead);
  EXPECT_FALSE(keys[3].typed_ahead);
  for (const char* bad : {"<Bogus>", "<Enter", "ab~"}) {
    EXPECT_FALSE(parse_key_script(bad, &keys, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(console_start_with_keys("<Nope>"), 1);
}

TEST(GetKey, TypedAheadF5AndExhaustion) {
  start("a~b<F5>");
  EXPECT_FALSE(key_waiting());  // a key without "~" is only seen by a read that waits
  EXPECT_EQ(get_key(), 'a');
  EXPECT_TRUE(key_waiting());
  EXPECT_EQ(get_key(), 'b');
  EXPECT_EQ(get_key(), kKeyF5Delivered);
  EXPECT_EQ(script_keys_left(), 0);
  EXPECT_FALSE(key_waiting());
  EXPECT_EXIT(get_key(), ::testing::ExitedWithCode(3), "key script exhausted");
  console_end();
}

TEST(EditField, EntryLimitsAndBackspace) {
  char buf[4];
  start("abc<Enter>");
  EXPECT_EQ(edit_field(buf, 3), 3);
  EXPECT_STREQ(buf, "ABC");
  EXPECT_EQ(beep_count(), 0);

  start("abcd<Enter>");
  EXPECT_EQ(edit_field(buf, 3), 3);
  EXPECT_STREQ(buf, "ABC");
  EXPECT_EQ(beep_count(), 1);  // the fourth character does not fit

  start("<BS><Enter>");
  EXPECT_EQ(edit_field(buf, 3), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(beep_count(), 0);
  expect_cursor(10, 20);
  EXPECT_EQ(field_text(3), "\xFA\xFA\xFA");

  start("xy<BS><Enter>");
  EXPECT_EQ(edit_field(buf, 3), 1);
  EXPECT_STREQ(buf, "X");
  EXPECT_EQ(field_text(3), "X\xFA\xFA");
  expect_cursor(10, 21);

  start("a<F2><Enter>");
  EXPECT_EQ(edit_field(buf, 2), 1);
  EXPECT_EQ(beep_count(), 1);  // a key without a character beeps

  start("a<F3>");
  EXPECT_EQ(edit_field(buf, 3), -1);
  console_end();
}

TEST(EditDate, TypingJumpsTheSlashes) {
  start("123195<Enter>");
  put_text(10, 20, "00/00/00", 1);
  set_cursor(10, 20);
  EXPECT_EQ(edit_date("00/00/00"), static_cast<int32_t>(make_date(31, 12, 1995)));
  EXPECT_EQ(field_text(8), "12/31/95");
  expect_cursor(10, 28);
  console_end();
}

TEST(EditDate, StepsBackAndForth) {
  // Backspace at the first digit of the day goes to the last month digit.
  start("12<BS>03195<Enter>");
  put_text(10, 20, "00/00/00", 1);
  set_cursor(10, 20);
  EXPECT_EQ(edit_date("00/00/00"), static_cast<int32_t>(make_date(31, 10, 1995)));
  EXPECT_EQ(field_text(8), "10/31/95");

  // Right arrow over digits and slashes, Left and Del back; nothing erased.
  start("<Right><Right><Right>5<Left><Del><Left><Right>1<Enter>");
  put_text(10, 20, "01/01/95", 1);
  set_cursor(10, 20);
  EXPECT_EQ(edit_date("01/01/95"), static_cast<int32_t>(make_date(15, 1, 1995)));
  EXPECT_EQ(field_text(8), "01/15/95");

  start("<Enter>");
  EXPECT_EQ(edit_date("00/00/00"), 0);
  start("1332<Enter>");  // month 13
  EXPECT_EQ(edit_date("00/00/00"), 0);
  start("0229<Enter>");  // 29 February 1995
  EXPECT_EQ(edit_date("00/00/95"), 0);

  start("12345678x<Enter>");
  EXPECT_EQ(edit_date("00/00/00"), 0);
  EXPECT_EQ(beep_count(), 3);  // two digits and a letter with the field full
  console_end();
}

TEST(EditDate, F10GivesTodayAndQuit) {
  start("12<F10>", "2026-03-04 09:00");
  put_text(10, 20, "00/00/00", 1);
  set_cursor(10, 20);
  EXPECT_EQ(edit_date("00/00/00"), static_cast<int32_t>(make_date(4, 3, 2026)));
  EXPECT_EQ(field_text(8), "03/04/26");
  start("1<F3>");
  EXPECT_EQ(edit_date("00/00/00"), -1);
  console_end();
}

TEST(AskYesNo, StrictAndLoose) {
  const struct {
    const char* keys;
    int strict;
    int result;
  } cases[] = {
      {"y", 1, 1}, {"Y", 0, 1}, {"xqN", 1, 0}, {"n", 1, 0}, {"x", 0, 0},
      {"<Enter>", 0, 0}, {"x<F3>", 1, -1}, {"<F3>", 0, -1},
  };
  for (const auto& c : cases) {
    start(c.keys);
    EXPECT_EQ(ask_yes_no(c.strict), c.result) << c.keys;
    EXPECT_EQ(script_keys_left(), 0) << c.keys;
  }
  EXPECT_EQ(screen_row_text(10), "");  // nothing echoed
  start("<F3>");
  EXPECT_EQ(show_error("x"), 1);
  console_end();
}

TEST(Clock, TextAndRedrawOnMinuteChange) {
  const struct {
    const char* clock;
    const char* text;
  } cases[] = {
      {"1995-06-15 13:00", "06/15/95  1:00p"},
      {"1995-06-15 00:30", "06/15/95 12:30a"},
      {"1995-06-15 12:15", "06/15/95 12:15p"},
      {"2026-01-02 09:05", "01/02/26  9:05a"},
  };
  for (const auto& c : cases) {
    start("x", c.clock);
    EXPECT_EQ(clock_text(), c.text);
    EXPECT_EQ(screen_row_text(0), "");  // not drawn before the first wait
    EXPECT_EQ(wait_key(), 'x');
    EXPECT_EQ(screen_row_text(0), std::string(64, ' ') + c.text);
    EXPECT_EQ(screen_cell(0, 64).attr, attribute_byte(15));
  }
  expect_cursor(10, 20);  // the clock does not move the cursor

  // Only the minute is compared: 9:05 then 10:05 draws nothing new.
  start("", "1995-06-15 09:05");
  update_clock();
  ASSERT_TRUE(set_fixed_clock("1995-06-15 10:05"));
  update_clock();
  EXPECT_EQ(screen_row_text(0), std::string(64, ' ') + "06/15/95  9:05a");
  ASSERT_TRUE(set_fixed_clock("1995-06-15 10:06"));
  update_clock();
  EXPECT_EQ(screen_row_text(0), std::string(64, ' ') + "06/15/95 10:06a");
  console_end();
}

TEST(Clock, DelayAndBeepMoveTheFixedClock) {
  start("", "1995-12-31 23:59");
  delay(90);
  DateTime t = current_time();
  EXPECT_EQ(t.year, 1996);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 30);
  EXPECT_EQ(t.weekday, 1);  // 1 January 1996 was a Monday
  for (int i = 0; i < 120; ++i) beep();  // a quarter second each
  t = current_time();
  EXPECT_EQ(t.minute, 1);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(beep_count(), 120);
  EXPECT_FALSE(set_fixed_clock("1995-13-01 10:00"));
  EXPECT_FALSE(set_fixed_clock("yesterday"));
  console_end();
}

}  // namespace
}  // namespace zt
