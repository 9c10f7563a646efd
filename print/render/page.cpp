/*
 * Measures a finished page and turns its cells into plain UTF-8 text.
 */
#include "print/render/page.h"

#include <algorithm>

namespace zt {

// The length follows the value: U+00E9 takes two bytes, C3 A9, and values from 0x10000 take four.
void append_utf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

bool Page::empty() const {
  return std::all_of(lines.begin(), lines.end(), [](const PrintedLine& l) { return l.empty(); });
}

double Page::width() const {
  double w = 0;
  for (const PrintedLine& l : lines) {
    // Trailing empty cells are absent, so the last cell is the line's rightmost printed one.
    if (!l.empty()) w = std::max(w, l.cells.back().x + l.cells.back().width);
  }
  return w;
}

std::string Page::text() const {
  // Blank lines at the foot are dropped; those between printed lines still give a "\n".
  size_t last = lines.size();
  while (last > 0 && lines[last - 1].empty()) --last;
  std::string out;
  for (size_t i = 0; i < last; ++i) {
    for (const PrintedChar& c : lines[i].cells) append_utf8(out, c.ch == 0 ? U' ' : c.ch);
    out += '\n';
  }
  return out;
}

}  // namespace zt
