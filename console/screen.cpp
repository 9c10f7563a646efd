/*
 * Keeps the text screen in memory and hands it to the console backend as a whole when it is
 * flushed. Drawing routines change cells in one shared state and set its dirty mark; flush_screen
 * draws only when that mark is set, then clears it. The cursor is always held on the screen, so
 * writes at the cursor can index the cells directly, while writes at a given row and column are
 * checked cell by cell. Attribute numbers turn into bytes as cells are written, so init_video has
 * to choose the colour or monochrome column before anything is drawn.
 */
#include "console/screen.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/answers.h"
#include "console/backend.h"
#include "console/clock.h"
#include "console/keyboard.h"
#include "platform/terminal/cp437.h"

namespace zt {

namespace {

constexpr int kCells = kScreenRows * kScreenCols;
constexpr uint8_t kBlank = ' ';
constexpr uint8_t kNormalAttr = 0x07;

// Attribute bytes by number: colour column, monochrome column.
constexpr uint8_t kColourAttrs[16] = {0x03, 0x0F, 0x0E, 0x04, 0x30, 0x70, 0x17, 0x01,
                                      0x47, 0x60, 0x00, 0x00, 0x00, 0x00, 0x05, 0x13};
constexpr uint8_t kMonoAttrs[16] = {0x07, 0x0F, 0x0F, 0x0F, 0x70, 0x70, 0x70, 0x07,
                                    0x70, 0x70, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x70};

struct SavedScreen {
  std::array<Cell, kCells> cells;
  int row, col;
};

struct CursorPos {
  int row, col;
};

// The one copy of everything the routines share. The saved screens and the cursor stack are
// separate: push_cursor does not affect save_screen, and the other way round.
struct ScreenState {
  std::array<Cell, kCells> cells;
  int row = 0, col = 0;
  bool cursor_visible = true;
  bool mono = false;
  bool dirty = true;
  int beeps = 0;
  std::vector<SavedScreen> saved;
  CursorPos cursor_stack[kMaxSavedCursors];
  int cursor_depth = 0;
};

ScreenState& state() {
  static ScreenState s;
  return s;
}

bool on_screen(int row, int col) {
  return row >= 0 && row < kScreenRows && col >= 0 && col < kScreenCols;
}

// Does no range check, so callers test on_screen first or use a position already known to be
// valid.
Cell& cell_at(int row, int col) { return state().cells[row * kScreenCols + col]; }

void blank_all() {
  for (Cell& c : state().cells) c = Cell{kBlank, kNormalAttr};
}

// The cursor as an index into the cells, for writes that run on.
int cursor_index() { return state().row * kScreenCols + state().col; }

// Clamps instead of refusing: (30, -5) becomes (24, 0). This keeps cursor_index within 0 to 1999.
void move_cursor(int row, int col) {
  ScreenState& s = state();
  s.row = row < 0 ? 0 : (row >= kScreenRows ? kScreenRows - 1 : row);
  s.col = col < 0 ? 0 : (col >= kScreenCols ? kScreenCols - 1 : col);
  s.dirty = true;
}

void scroll_up() {
  ScreenState& s = state();
  // The source and target rows overlap, which memmove allows and memcpy does not.
  std::memmove(&s.cells[0], &s.cells[kScreenCols], sizeof(Cell) * (kCells - kScreenCols));
  for (int c = 0; c < kScreenCols; ++c) cell_at(kScreenRows - 1, c) = Cell{kBlank, kNormalAttr};
}

}  // namespace

// Unlike init_video, this also drops the saved screens and cursors, zeroes the beep count and goes
// back to the colour column.
void reset_screen() {
  ScreenState& s = state();
  blank_all();
  s.row = s.col = 0;
  s.cursor_visible = true;
  s.mono = false;
  s.beeps = 0;
  s.saved.clear();
  s.cursor_depth = 0;
  s.dirty = true;
}

void flush_screen() {
  ScreenState& s = state();
  ConsoleBackend* b = console_backend();
  // Without a backend the mark stays set, so the changes are still drawn by the first flush that
  // has one.
  if (b == nullptr || !s.dirty) return;
  b->draw(s.cells.data(), s.row, s.col, s.cursor_visible);
  s.dirty = false;
}

void mark_screen_dirty() { state().dirty = true; }

void init_video() {
  ScreenState& s = state();
  ConsoleBackend* b = console_backend();
  s.mono = b != nullptr && !b->has_colors();
  if (const char* term = std::getenv("ZTTERM")) {
    char* end = nullptr;
    long v = std::strtol(term, &end, 10);
    // The whole value must be the number 0 or 1; "1x" or "2" leaves the choice made from the
    // backend.
    if (end != term && *end == '\0' && (v == 0 || v == 1)) s.mono = v == 1;
  }
  blank_all();
  s.row = s.col = 0;
  s.dirty = true;
}

uint8_t attribute_byte(int attr_number) {
  // Only the low four bits count, which keeps the index inside the tables: 17 gives the same byte
  // as 1.
  int n = attr_number & 0x0F;
  return state().mono ? kMonoAttrs[n] : kColourAttrs[n];
}

bool monochrome_attributes() { return state().mono; }

void put_text(int row, int col, std::string_view text, int attr) {
  uint8_t a = attribute_byte(attr);
  int pos = col;
  for (char ch : text) {
    // The next character overwrites the one stepped back over: "ab", a backspace and "c" leave
    // "ac".
    if (ch == '\b') {
      if (pos > 0) --pos;
      continue;
    }
    // Cells off the screen are skipped but still counted, so text starting at column -2 shows from
    // its third character.
    if (on_screen(row, pos)) cell_at(row, pos) = Cell{static_cast<uint8_t>(ch), a};
    ++pos;
  }
  state().dirty = true;
  move_cursor(row, pos);
}

void set_cursor(int row, int col) { move_cursor(row, col); }

void get_cursor(int* row, int* col) {
  *row = state().row;
  *col = state().col;
}

void put_char(char ch, int attr, int count) {
  uint8_t a = attribute_byte(attr);
  int start = cursor_index();
  // The run goes on into the next row: four characters from (0, 78) fill two cells there and two
  // at the start of row 1. It stops at the last cell without scrolling.
  for (int i = 0; i < count && start + i < kCells; ++i)
    state().cells[start + i] = Cell{static_cast<uint8_t>(ch), a};
  state().dirty = true;
}

void repeat_char(char ch, int count, int /*attr*/) {
  int start = cursor_index();
  for (int i = 0; i < count && start + i < kCells; ++i)
    state().cells[start + i].ch = static_cast<uint8_t>(ch);
  state().dirty = true;
}

void cursor_right() {
  int i = cursor_index() + 1;
  // From (0, 79) the cursor goes to (1, 0), but at the last cell it stays, so put_string
  // overwrites that cell with whatever text is left.
  if (i >= kCells) i = kCells - 1;
  move_cursor(i / kScreenCols, i % kScreenCols);
}

void put_string(std::string_view text, int attr) {
  for (char ch : text) {
    put_char(ch, attr, 1);
    cursor_right();
  }
}

void tty_char(char ch) {
  ScreenState& s = state();
  switch (ch) {
    case '\b':
      if (s.col > 0) move_cursor(s.row, s.col - 1);
      return;
    case '\r':
      move_cursor(s.row, 0);
      return;
    case '\a':
      beep();
      return;
    case '\n':
      // A line feed keeps the column; going to the start of the row takes a carriage return as
      // well.
      if (s.row == kScreenRows - 1)
        scroll_up();
      else
        ++s.row;
      s.dirty = true;
      return;
    default:
      break;
  }
  // Only the character changes; the cell keeps the attribute it had.
  cell_at(s.row, s.col).ch = static_cast<uint8_t>(ch);
  s.dirty = true;
  if (s.col < kScreenCols - 1) {
    ++s.col;
  } else {
    s.col = 0;
    if (s.row == kScreenRows - 1)
      scroll_up();
    else
      ++s.row;
  }
}

void push_cursor() {
  ScreenState& s = state();
  // After six pushes the first pop therefore gives the fifth position, not the sixth.
  if (s.cursor_depth >= kMaxSavedCursors) return;
  s.cursor_stack[s.cursor_depth++] = CursorPos{s.row, s.col};
}

void pop_cursor() {
  ScreenState& s = state();
  if (s.cursor_depth == 0) return;
  CursorPos p = s.cursor_stack[--s.cursor_depth];
  move_cursor(p.row, p.col);
}

void show_cursor(int flag) {
  state().cursor_visible = flag != 0;
  state().dirty = true;
}

bool cursor_shown() { return state().cursor_visible; }

void clear_line(int row) {
  if (row < 0 || row >= kScreenRows) return;
  // Columns 0 and 79 are left as they are.
  for (int c = 1; c <= 78; ++c) cell_at(row, c).ch = kBlank;
  state().dirty = true;
}

void clear_msg_lines() {
  clear_line(22);
  clear_line(23);
  clear_line(24);
}

int show_error(std::string_view text) {
  // Several messages end in a line feed, written for a teletype; on the
  // message row it would show as a stray glyph.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  // Tested before any drawing, because get_key below would wait for a key that nobody presses.
  if (console_unattended()) {
    // No one to press a key: the message is one line of standard error.
    log_unattended(text);
    return 0;
  }
  clear_line(22);
  clear_line(23);
  put_text(22, 1, text, 1);
  put_text(23, 1, "Press any key to continue...", 1);
  int key = get_key();
  // The rows are blanked, not restored: what stood there before the message is gone.
  clear_line(22);
  clear_line(23);
  return key == kKeyQuit ? 1 : 0;
}

void draw_box(int left, int top, int right, int bottom, int attr) {
  uint8_t a = attribute_byte(attr);
  auto put = [a](int row, int col, uint8_t ch) {
    if (on_screen(row, col)) cell_at(row, col) = Cell{ch, a};
  };
  for (int c = left + 1; c < right; ++c) {
    put(top, c, 0xCD);
    put(bottom, c, 0xCD);
  }
  for (int r = top + 1; r < bottom; ++r) {
    put(r, left, 0xB3);
    put(r, right, 0xB3);
  }
  // The corners lie outside both loops, which draw only the cells between them.
  put(top, left, 0xD5);
  put(top, right, 0xB8);
  put(bottom, left, 0xD4);
  put(bottom, right, 0xBE);
  state().dirty = true;
}

// The bounds are those of the inside; the frame lies one cell further out and the shadow beyond
// it, below and to the left. For left 30, top 5, right 50, bottom 10 the frame runs from (4, 29)
// to (11, 51), the lower shadow covers row 12, columns 28 to 49, and the left one column 28, rows
// 5 to 11.
void open_window(int left, int top, int right, int bottom) {
  draw_box(left - 1, top - 1, right + 1, bottom + 1, 0);
  uint8_t a = attribute_byte(2);
  for (int i = 0; i < right - left + 2; ++i)
    if (on_screen(bottom + 2, left - 2 + i)) cell_at(bottom + 2, left - 2 + i) = Cell{0xDF, a};
  for (int i = 0; i < bottom - top + 2; ++i)
    if (on_screen(top + i, left - 2)) cell_at(top + i, left - 2) = Cell{0xDD, a};
  clear_window(left, top, right, bottom);
}

void clear_window(int left, int top, int right, int bottom) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c)
      if (on_screen(r, c)) cell_at(r, c) = Cell{kBlank, kNormalAttr};
  state().dirty = true;
}

void highlight_cells(int row, int col, int count, int flag) {
  uint8_t a = attribute_byte(flag ? 6 : 0);
  // The characters stay, so a second call with flag 0 removes the highlight, though it sets
  // attribute 0 and not the earlier one.
  for (int i = 0; i < count; ++i)
    if (on_screen(row, col + i)) cell_at(row, col + i).attr = a;
  state().dirty = true;
}

int save_screen() {
  ScreenState& s = state();
  if (static_cast<int>(s.saved.size()) >= kMaxSavedScreens) return 1;
  // Cursor visibility is not part of the copy, so restore_screen leaves it as it is.
  s.saved.push_back(SavedScreen{s.cells, s.row, s.col});
  return 0;
}

int restore_screen() {
  ScreenState& s = state();
  if (s.saved.empty()) return 1;
  s.cells = s.saved.back().cells;
  move_cursor(s.saved.back().row, s.saved.back().col);
  // Popped last, since the lines above still read from this entry.
  s.saved.pop_back();
  s.dirty = true;
  return 0;
}

void beep() {
  ++state().beeps;
  if (ConsoleBackend* b = console_backend()) {
    // Brings the display up to date before the bell, so the cause of the beep is visible during
    // the wait.
    flush_screen();
    b->bell();
  }
  // No one to hear it: a run on answers given in advance does not wait.
  if (!console_unattended()) delay(0.25);
}

int beep_count() { return state().beeps; }

// On the screen this refers to the live cell, so its content changes with later writes; elsewhere
// it is a fixed blank.
const Cell& screen_cell(int row, int col) {
  static const Cell kNone{kBlank, kNormalAttr};
  return on_screen(row, col) ? cell_at(row, col) : kNone;
}

std::string screen_row_text(int row) {
  std::string out;
  if (row < 0 || row >= kScreenRows) return out;
  int last = kScreenCols - 1;
  while (last >= 0 && (cell_at(row, last).ch == ' ' || cell_at(row, last).ch == 0)) --last;
  for (int c = 0; c <= last; ++c) append_cp437_utf8(&out, cell_at(row, c).ch);
  return out;
}

}  // namespace zt
