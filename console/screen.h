// The 80 x 25 text screen: a cell buffer of characters (code page 437
// bytes) and attribute numbers, the message rows 22 to 24, the standard
// error routine, windows with a shadow, saved screens and the beep.
//
// Rows and columns count from 0.  Callers pass attribute numbers 0 to 15;
// the attribute byte comes from the colour or monochrome column of the
// attribute table (ZTTERM=0 colour, 1 monochrome).  What is drawn reaches
// the terminal (or the screen script of the test interface) through the
// console backend (platform/terminal/backend.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/backend.h"  // Cell, kScreenRows, kScreenCols

namespace zt {

inline constexpr int kMaxSavedScreens = 7;
inline constexpr int kMaxSavedCursors = 5;

// Chooses the attribute column and clears the screen: ZTTERM=0 colour,
// ZTTERM=1 monochrome; unset (or any other value) colour, or monochrome
// when the terminal shows no colours.
void init_video();

// Writes the text from (row, col) with the attribute; no wrapping, cells
// beyond column 79 are dropped.  A backspace writes nothing and moves the
// final cursor one column left; afterwards the cursor stands behind the text.
void put_text(int row, int col, std::string_view text, int attr);
void set_cursor(int row, int col);
void get_cursor(int* row, int* col);
// Writes the character `count` times from the cursor; the cursor stays.
void put_char(char ch, int attr, int count);
// Writes the character `count` times from the cursor, keeping attributes.
void repeat_char(char ch, int count, int attr);
// Writes the text from the cursor, moving the cursor after each character.
void put_string(std::string_view text, int attr);
// Teletype output of one character at the cursor; backspace moves left.
void tty_char(char ch);
void cursor_right();
// Cursor stack of 5; a sixth push is refused (ignored).
void push_cursor();
void pop_cursor();
// 0 hides the cursor, 1 shows it.
void show_cursor(int flag);

// Writes 78 blanks from column 1 of the row, keeping the attributes.
void clear_line(int row);
// clear_line of rows 22, 23 and 24.
void clear_msg_lines();

// The standard error and notice routine: the text on row 22, "Press any
// key to continue..." on row 23, one key, both rows cleared.  Returns 1
// when the key was QUIT, else 0.  A run without an operator writes the
// text to standard error as one line and returns 0 at once.
int show_error(std::string_view text);

// Frame with double horizontal and single vertical lines.
void draw_box(int left, int top, int right, int bottom, int attr);
// Frame around the rectangle, shadow, empty inside.
void open_window(int left, int top, int right, int bottom);
// Blanks the rectangle with attribute byte 07h.
void clear_window(int left, int top, int right, int bottom);
// Sets the attribute of `count` cells: number 6 when flag, else number 0.
void highlight_cells(int row, int col, int count, int flag);

// Pushes the whole screen and the cursor; 1 when the stack of 7 is full.
int save_screen();
// Pops and shows the last saved screen and puts the cursor where it was
// when that screen was saved; 1 when there is none.
int restore_screen();

// Rings the bell for a quarter second (at once without an operator).
void beep();

// ---- Inspection (tests, screen script) ----------------------------------
const Cell& screen_cell(int row, int col);
// The row's 80 characters as UTF-8, trailing blanks removed.
std::string screen_row_text(int row);
// Attribute byte of an attribute number under the current column.
uint8_t attribute_byte(int attr_number);
// True when the monochrome column is in use.
bool monochrome_attributes();
// Beeps since the console was started.
int beep_count();
// Cursor shown (show_cursor(1)) or hidden.
bool cursor_shown();

}  // namespace zt
