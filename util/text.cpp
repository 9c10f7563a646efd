#include "util/text.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <system_error>

namespace zt {

double round_to(double value, int decimals) {
  if (value == 0 || std::isnan(value) || std::isinf(value)) return value == 0 ? 0 : value;
  double scale = decimals == 1 ? 10 : (decimals == 3 ? 1000 : 100);
  double y = value * scale;
  y += y >= 0 ? 0.5 : -0.5;
  // Through a 32-bit integer where the amount fits one; beyond that the
  // same cut toward zero is done in double precision, so that large sums
  // stay right instead of wrapping.
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  if (y > kMin - 1.0 && y < kMax + 1.0) return static_cast<int32_t>(y) / scale;
  return std::trunc(y) / scale;
}

std::string repeat_string(int count, char ch) {
  if (count < 0) count = 0;
  if (count > 179) count = 179;
  return std::string(static_cast<size_t>(count), ch);
}

std::string center_text(std::string& text, int width) {
  size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  int len = static_cast<int>(text.size());
  int pad = width > len ? (width - len) / 2 : 0;
  return std::string(static_cast<size_t>(pad), ' ') + text;
}

std::string trim_right(std::string_view text) {
  std::string_view t = text.substr(0, 79);
  size_t end = t.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(t.substr(0, end + 1));
}

bool is_blank(std::string_view text) {
  for (char ch : text)
    if (ch != ' ' && ch != '/' && ch != '-' && ch != ':') return false;
  return true;
}

std::string strprintf(const char* fmt, ...) {
  // Formatted once into a buffer on the stack, which holds nearly every
  // text a report prints; a longer one is formatted again at its length.
  char small[256];
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  va_copy(ap2, ap);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  std::string out;
  if (n > 0 && static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
  } else if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, ap2);
    out.resize(static_cast<size_t>(n));
  }
  va_end(ap2);
  return out;
}

std::string fixed_text(double value, int width, int decimals) {
  // to_chars in fixed notation with a precision gives exactly what printf
  // gives for it; a value too long for the buffer goes to printf itself.
  char digits[64];
  const std::to_chars_result r =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return strprintf("%*.*f", width, decimals, value);
  const size_t n = static_cast<size_t>(r.ptr - digits);
  std::string out;
  if (width > 0 && n < static_cast<size_t>(width)) out.assign(static_cast<size_t>(width) - n, ' ');
  out.append(digits, n);
  return out;
}

}  // namespace zt
