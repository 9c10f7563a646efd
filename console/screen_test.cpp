/*
 * Runs the screen functions on the console's cell buffer and checks the characters, attribute
 * bytes and cursor positions they leave. The fixture starts the console on an empty key script
 * before each of its tests and ends it afterwards, so these tests must not wait for a key. The
 * last test has no fixture: it starts the console through environment variables and compares the
 * screen file byte for byte with what should have been drawn.
 */
#include "console/screen.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "console/clock.h"
#include "console/console.h"
#include "console/keyboard.h"

namespace zt {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An inherited ZTTERM must be gone before the console starts, because the tests expect colour
    // attribute bytes.
    unsetenv("ZTTERM");
    ASSERT_EQ(console_start_with_keys(""), 0);
  }
  void TearDown() override { console_end(); }
};

TEST_F(ScreenTest, PromptWithDefaultAndBackspaceLeavesCursorOnTheLetter) {
  // The text before the backspace is 31 characters long and fills columns 1 to 31. The cursor
  // would stand at 32; the backspace takes it back to 31, onto the N, so that a typed answer
  // replaces the default.
  put_text(24, 1, "Do you want statistics? (Y/N) N\b", 1);
  int row, col;
  get_cursor(&row, &col);
  EXPECT_EQ(screen_row_text(24), " Do you want statistics? (Y/N) N");
  EXPECT_EQ(row, 24);
  EXPECT_EQ(col, 31);
  EXPECT_EQ(screen_cell(24, 31).ch, 'N');
  // Columns 75 to 79 take "abcde"; "fgh" is dropped and must not turn up on row 4.
  put_text(3, 75, "abcdefgh", 1);  // no wrapping past column 79
  EXPECT_EQ(screen_row_text(3), std::string(75, ' ') + "abcde");
  EXPECT_EQ(screen_row_text(4), "");
}

TEST_F(ScreenTest, ClearLineKeepsAttributesAndTheEdgeColumns) {
  // All 80 columns are filled, so the x left in columns 0 and 79 proves that the 78 blanks start
  // at column 1 and stop at 78.
  put_text(0, 0, std::string(80, 'x'), 15);
  clear_line(0);
  EXPECT_EQ(screen_row_text(0), "x" + std::string(78, ' ') + "x");
  EXPECT_EQ(screen_cell(0, 40).attr, attribute_byte(15));
}

TEST_F(ScreenTest, AttributeColumnsAndZtterm) {
  EXPECT_EQ(attribute_byte(15), 0x13);
  EXPECT_EQ(attribute_byte(6), 0x17);
  // The attribute column is chosen in init_video, so a change of ZTTERM needs another call before
  // attribute_byte follows it.
  setenv("ZTTERM", "1", 1);
  init_video();
  // Indexed by attribute number. Number 4, for example, is 70h here and 30h in the colour column
  // checked below.
  const uint8_t mono[16] = {0x07, 0x0F, 0x0F, 0x0F, 0x70, 0x70, 0x70, 0x07,
                            0x70, 0x70, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x70};
  for (int n = 0; n < 16; ++n) EXPECT_EQ(attribute_byte(n), mono[n]) << n;
  setenv("ZTTERM", "0", 1);
  init_video();
  EXPECT_EQ(attribute_byte(4), 0x30);
  unsetenv("ZTTERM");
}

TEST_F(ScreenTest, WindowFrameShadowAndHighlight) {
  // Row 7 crosses the window, so one row shows both the cleared inside (column 15) and the
  // untouched outside (column 30).
  put_text(7, 0, std::string(80, '#'), 1);
  open_window(10, 5, 20, 8);
  // Frame one cell outside the rectangle.
  std::string top = std::string(9, ' ') + "╒";
  // The rectangle covers columns 10 to 20, which makes 11 line characters; the corners stand at
  // columns 9 and 21.
  for (int i = 0; i < 11; ++i) top += "═";
  EXPECT_EQ(screen_row_text(4), top + "╕");
  EXPECT_EQ(screen_cell(9, 9).ch, 0xD4);
  EXPECT_EQ(screen_cell(9, 21).ch, 0xBE);
  EXPECT_EQ(screen_cell(6, 9).ch, 0xB3);
  EXPECT_EQ(screen_cell(6, 21).ch, 0xB3);
  EXPECT_EQ(screen_cell(4, 9).attr, attribute_byte(0));
  // Inside cleared with attribute 07h; outside untouched.
  EXPECT_EQ(screen_cell(7, 15).ch, ' ');
  EXPECT_EQ(screen_cell(7, 15).attr, 0x07);
  EXPECT_EQ(screen_cell(7, 30).ch, '#');
  // Shadow: row bottom + 2 from column left - 2, column left - 2 from row top.
  for (int c = 8; c < 8 + 12; ++c) EXPECT_EQ(screen_cell(10, c).ch, 0xDF) << c;
  // The lower shadow is right - left + 2 = 12 cells long, columns 8 to 19, so column 20 stays
  // blank.
  EXPECT_EQ(screen_cell(10, 20).ch, ' ');
  // The left shadow is bottom - top + 2 = 5 cells high, rows 5 to 9; the lower shadow takes the
  // corner on row 10.
  for (int r = 5; r < 5 + 5; ++r) EXPECT_EQ(screen_cell(r, 8).ch, 0xDD) << r;
  EXPECT_EQ(screen_cell(10, 8).attr, attribute_byte(2));
  EXPECT_EQ(screen_row_text(10), std::string(8, ' ') + "▀▀▀▀▀▀▀▀▀▀▀▀");

  put_text(6, 11, "abc", 0);
  // Highlighting changes the attribute and must leave the letters alone; flag 0 puts number 0
  // back, which is also what the text was written with.
  highlight_cells(6, 11, 3, 1);
  EXPECT_EQ(screen_cell(6, 12).attr, attribute_byte(6));
  EXPECT_EQ(screen_cell(6, 12).ch, 'b');
  highlight_cells(6, 11, 3, 0);
  EXPECT_EQ(screen_cell(6, 12).attr, attribute_byte(0));
}

TEST_F(ScreenTest, SavedScreensAndCursorStacksRefuseOverflow) {
  for (int i = 0; i < kMaxSavedScreens; ++i) {
    // The digit tells the saved screens apart, and writing it leaves the cursor at (1, 1), which
    // each restore has to bring back.
    put_text(1, 0, std::to_string(i), 1);
    ASSERT_EQ(save_screen(), 0) << i;
  }
  // The eighth save is refused and must not disturb the seven screens already stacked, which come
  // back last in, first out.
  EXPECT_EQ(save_screen(), 1);
  put_text(1, 0, "changed", 1);
  for (int i = kMaxSavedScreens - 1; i >= 0; --i) {
    ASSERT_EQ(restore_screen(), 0);
    EXPECT_EQ(screen_row_text(1), std::to_string(i));
    int row, col;
    get_cursor(&row, &col);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 1);
  }
  EXPECT_EQ(restore_screen(), 1);

  // Pushes (0, 0) to (5, 5). The last push finds the stack full, so the pops give rows 4 down to
  // 0.
  for (int i = 0; i < kMaxSavedCursors + 1; ++i) {
    set_cursor(i, i);
    push_cursor();
  }
  for (int i = kMaxSavedCursors - 1; i >= 0; --i) {
    // Moves the cursor away first, so that a pop that did nothing would be noticed.
    set_cursor(20, 20);
    pop_cursor();
    int row, col;
    get_cursor(&row, &col);
    EXPECT_EQ(row, i);  // the sixth push was ignored
  }
}

TEST_F(ScreenTest, CharacterOutputAtTheCursor) {
  set_cursor(2, 5);
  put_char('x', 1, 3);
  int row, col;
  get_cursor(&row, &col);
  EXPECT_EQ(col, 5);
  // Overwrites two of the three x at columns 5 and 6. Attribute 0 is passed, but the cells keep
  // number 1.
  repeat_char('y', 2, 0);
  EXPECT_EQ(screen_row_text(2), "     yyx");
  EXPECT_EQ(screen_cell(2, 5).attr, attribute_byte(1));
  put_string("ab", 4);
  get_cursor(&row, &col);
  EXPECT_EQ(col, 7);
  // Z goes to column 7 and the cursor to 8; two backspaces bring it to 6, where Q replaces the b.
  tty_char('Z');
  tty_char('\b');
  tty_char('\b');
  tty_char('Q');
  EXPECT_EQ(screen_row_text(2), "     aQZ");  // backspace moves, erases nothing
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// show_error seen through the screen file of the test interface: its two
// rows while it waits, both cleared after the key.
TEST(ShowError, ShowsTwoRowsWaitsAndClears) {
  char dir[] = "/tmp/zt-screen-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string keys = std::string(dir) + "/keys", screen = std::string(dir) + "/screen";
  // The x answers the first message and F3, the QUIT key, the second. The temporary stream closes
  // at the end of the statement, so the script is complete before the console starts.
  std::ofstream(keys) << "x<F3>";
  setenv("ZTKEYS", keys.c_str(), 1);
  setenv("ZTSCREEN", screen.c_str(), 1);
  setenv("ZTCLOCK", "1995-06-15 10:05", 1);
  ASSERT_EQ(console_start(), 0);
  EXPECT_EQ(show_error("Error opening /zt/zt1 - 12"), 0);
  EXPECT_EQ(screen_row_text(22), "");
  EXPECT_EQ(screen_row_text(23), "");
  EXPECT_EQ(show_error("second\n"), 1);  // a teletype line feed is not shown
  console_end();
  unsetenv("ZTKEYS");
  unsetenv("ZTSCREEN");
  unsetenv("ZTCLOCK");

  std::string all = read_all(screen);
  // Rows 0 to 21 are empty and give one line feed each. The two message rows, the empty row 24 and
  // the form feed line follow.
  std::string blank_rows;
  for (int i = 0; i < 22; ++i) blank_rows += "\n";
  std::string first = blank_rows + " Error opening /zt/zt1 - 12\n Press any key to continue...\n\n\f\n";
  std::string second = blank_rows + " second\n Press any key to continue...\n\n\f\n";
  // console_end appends one more dump, and by then the messages are cleared, so all 25 rows are
  // empty.
  std::string final_screen = std::string(25, '\n') + "\f\n";
  EXPECT_EQ(all, first + second + final_screen);
  unlink(keys.c_str());
  unlink(screen.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace zt
