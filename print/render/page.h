// A printed page: the characters a printer put on one sheet of the form,
// by line and column, with where they sit on the paper.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zt {

// One character cell.  Overprinting is already resolved: the same
// character struck twice is bold, an underscore struck over a character
// underlines it, a different character replaces the one below.
struct PrintedChar {
  char32_t ch = 0;       // 0: nothing printed in this cell
  bool bold = false;
  bool underline = false;
  double x = 0;          // left edge, inches from the form's left edge
  double width = 0;      // the cell's width in inches (one over the pitch)
};

struct PrintedLine {
  double y = 0;          // top of the line, inches from the top of the form
  double height = 0;     // the line spacing in effect when it was printed
  std::vector<PrintedChar> cells;  // by column; trailing empty cells absent

  bool empty() const { return cells.empty(); }
};

struct Page {
  std::vector<PrintedLine> lines;  // by line number; empty lines are blank
  double form_length = 11;         // inches from one top of form to the next
  bool landscape = false;          // the stream asked for landscape

  bool empty() const;
  // The right edge of the rightmost printed character, in inches.
  double width() const;
  // The page's text: each line's characters with blanks between them,
  // trailing blanks dropped, each line ended by "\n", in UTF-8.
  std::string text() const;
};

// Receives pages as the interpreter finishes them.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void page(const Page& page) = 0;
};

// Appends the UTF-8 form of a character.
void append_utf8(std::string& out, char32_t ch);

}  // namespace zt
