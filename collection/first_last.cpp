/*
 * Turns a stored name around by narrowing one view of the text step by step, copying only for the
 * result.
 */
#include "collection/first_last.h"

#include <algorithm>

namespace zt {

namespace {
constexpr int kMaxNameLength = 35;
}

std::string first_last(std::string_view text, int n) {
  n = std::clamp(n, 0, kMaxNameLength);
  std::string_view cut = text.substr(0, static_cast<size_t>(n));
  if (size_t nul = cut.find('\0'); nul != std::string_view::npos) cut = cut.substr(0, nul);
  if (size_t slash = cut.find('/'); slash != std::string_view::npos) cut = cut.substr(0, slash);

  size_t comma = cut.find(',');
  if (comma == std::string_view::npos) return std::string(cut);

  std::string_view last = cut.substr(0, comma);
  std::string_view first;
  // For "SMITH," the comma is at 5 and 7 lies past the size of 6, where substr would throw, so
  // first stays empty.
  if (comma + 2 < cut.size()) first = cut.substr(comma + 2);
  size_t end = first.find_last_not_of(' ');
  first = end == std::string_view::npos ? std::string_view() : first.substr(0, end + 1);

  std::string result(first);
  result += ' ';
  result += last;
  return result;
}

}  // namespace zt
