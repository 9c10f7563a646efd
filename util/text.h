// Rounding of money amounts and small text helpers used by the report
// layouts.
#pragma once

#include <string>
#include <string_view>

namespace zt {

// Rounds half away from zero through a 32-bit integer: 1 decimal scales by
// 10, 3 by 1000, any other number by 100 (cents).
double round_to(double value, int decimals);

// `count` copies of the character (at most 179).
std::string repeat_string(int count, char ch);

// Removes the trailing blanks of `text` itself, then returns a copy behind
// (width - remaining length) / 2 leading blanks (none when it is longer).
std::string center_text(std::string& text, int width);

// Copy without trailing blanks (at most 79 characters); all blank gives "".
std::string trim_right(std::string_view text);

// True when the text is empty or holds nothing but blanks, "/", "-", ":".
bool is_blank(std::string_view text);

// printf-style formatting into a std::string.
std::string strprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The amount as printf's "%*.*f" writes it (`decimals` after the point,
// right-aligned in `width`), character for character, without printf's
// cost: for the reports that print an amount on every line.
std::string fixed_text(double value, int width, int decimals);

}  // namespace zt
