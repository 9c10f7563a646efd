/*
 * Turns fixed-length binary records into text values, one per column, and back, guided by the
 * column tables of the layouts. A RecordCodec flattens its layout once, giving each field of each
 * table entry a column of its own. to_values() formats the columns and then runs from_values() on
 * the result, so that a byte the text cannot carry is reported and not silently lost. Parsers
 * refuse by returning false with a reason meant for the user. to_values() works in buffers kept in
 * the codec, so despite being const it must not run on one codec from two threads at once.
 */
#include "data/record_columns.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "platform/terminal/cp437.h"

namespace zt {

namespace {

// The array size is deduced at compile time, so a column added to a table is counted without
// further change, and a bare pointer does not compile.
template <size_t N>
constexpr uint32_t count_of(const Column (&)[N]) {
  return static_cast<uint32_t>(N);
}

std::vector<RecordLayout> make_layouts() {
  return {
      {"zt1", "case header", case_header::kLength, case_header::kColumns, count_of(case_header::kColumns), true},
      {"zt2", "case detail", case_detail::kLength, case_detail::kColumns, count_of(case_detail::kColumns), true},
      {"ar", "A/R transaction", ar_rec::kLength, ar_rec::kColumns, count_of(ar_rec::kColumns), true},
      {"fd", "funeral director", director_rec::kLength, director_rec::kColumns, count_of(director_rec::kColumns),
       true},
      {"info", "location", location_rec::kLength, location_rec::kColumns, count_of(location_rec::kColumns), true},
      {"info.NNN", "workstation", workstation::kLength, workstation::kColumns, count_of(workstation::kColumns),
       false},
      {"zt.prn", "printer", printer_def::kLength, printer_def::kColumns, count_of(printer_def::kColumns), false},
  };
}

// ---- Code page 437 ----------------------------------------------------------

const std::unordered_map<char32_t, uint8_t>& unicode_to_cp437() {
  static const std::unordered_map<char32_t, uint8_t> table = [] {
    // The table is the decoder turned round, so both directions agree. Should two bytes ever give
    // one character, emplace keeps the lower byte.
    std::unordered_map<char32_t, uint8_t> t;
    // Byte 0 ends a text; every other byte has a character of its own.
    for (int b = 1; b < 256; ++b) t.emplace(cp437_to_unicode(static_cast<uint8_t>(b)), static_cast<uint8_t>(b));
    return t;
  }();
  return table;
}

// Decodes one UTF-8 character at `*at`; false on a malformed sequence.
bool next_utf8(std::string_view s, size_t* at, char32_t* out) {
  // The caller makes sure that *at is inside the text. *at moves only on success, so after a
  // refusal it still marks the bad sequence.
  const auto b0 = static_cast<uint8_t>(s[*at]);
  int extra;
  char32_t c;
  if (b0 < 0x80) {
    *out = b0;
    ++*at;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    // The lead byte gives the count of bytes to follow and the top bits of the character. For C3
    // A9, c starts as 3, and the loop below makes it 3 * 64 + 0x29 = 0xE9.
    extra = 1;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    c = b0 & 0x07;
  } else {
    // A continuation byte without a lead byte, or a lead byte from F8 up.
    return false;
  }
  // The last byte needed is at *at + extra, so a sequence cut off by the end of the text is
  // refused before it is read.
  if (*at + static_cast<size_t>(extra) >= s.size()) return false;
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<uint8_t>(s[*at + i]);
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3F);
  }
  // The least character that needs 1, 2 or 3 further bytes. C0 80 would decode to 0, below 0x80,
  // and is refused as an overlong form; surrogates and values above 10FFFF are refused too.
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  *at += static_cast<size_t>(extra) + 1;
  *out = c;
  return true;
}

std::string character_words(char32_t c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// ---- Values -----------------------------------------------------------------

void append_cp437_text(std::string_view bytes, std::string* out) {
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    // Bytes below 0x20, 0x7F and the upper half go through the code page, which has its own
    // characters for them.
    if (b >= 0x20 && b < 0x7F) out->push_back(ch);
    else append_cp437_utf8(out, b);
  }
}

void text_value(const uint8_t* rec, const FlatColumn& c, bool blank_padded, std::string* out) {
  std::string_view bytes(reinterpret_cast<const char*>(rec + c.offset), c.width);
  // A text may fill its whole width with no zero byte. What follows the first zero is not shown;
  // if it is not zero too, the check in to_values() reports it.
  size_t end = bytes.find('\0');
  if (end != std::string_view::npos) bytes = bytes.substr(0, end);
  // store() pads these fields with blanks again, so nothing is lost by dropping them.
  if (blank_padded)
    while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
  append_cp437_text(bytes, out);
}

// Writes the escapes parse_control() reads: the bytes 1B 45 0F become \eE\x0f.
void control_value(const uint8_t* rec, const FlatColumn& c, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  for (uint32_t i = 0; i < c.width; ++i) {
    const uint8_t b = rec[c.offset + i];
    if (b == 0) break;
    if (b == 0x1B) {
      out->append("\\e");
    } else if (b == '\\') {
      // Doubled, because a single backslash starts an escape when the value is read back.
      out->append("\\\\");
    } else if (b < 0x20 || b >= 0x7F) {
      const char esc[4] = {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
      out->append(esc, 4);
    } else {
      out->push_back(static_cast<char>(b));
    }
  }
}

void amount_value(double v, std::string* out) {
  // The largest double has 309 digits before the point, so sign, point and decimals fit as well.
  char buf[400];
  // Rounds to two decimals. If the stored number held a finer fraction, the bytes rebuilt from
  // this text differ and to_values() says so.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  out->append(buf, ec == std::errc() ? end : buf);
}

template <class T>
void rate_value(T v, std::string* out) {
  char buf[400];
  // Without a precision this gives the fewest digits that read back as the same T. A float 0.1
  // must therefore stay a float: widened to double first, it would print as 0.10000000149011612.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) out->push_back('?');
  else out->append(buf, end);
}

template <class T>
void integer_value(T v, std::string* out) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out->append(buf, end);
}

void date_value(PackedDate d, std::string* out) {
  // Zero is the stored form of no date and gives an empty value, which parse_date_value() turns
  // back into zero.
  if (d == 0) return;
  const int y = date_year(d), m = date_month(d), day = date_day(d);
  // Each part is padded to its full width: year 1999, month 3, day 7 give 1999-03-07.
  const char text[10] = {static_cast<char>('0' + y / 1000 % 10), static_cast<char>('0' + y / 100 % 10),
                         static_cast<char>('0' + y / 10 % 10),   static_cast<char>('0' + y % 10),
                         '-',
                         static_cast<char>('0' + m / 10 % 10),   static_cast<char>('0' + m % 10),
                         '-',
                         static_cast<char>('0' + day / 10 % 10), static_cast<char>('0' + day % 10)};
  out->append(text, sizeof text);
  // A month or day beyond two digits is shown whole, for the warning.
  if (m > 99 || day > 99) {
    // This empties the whole string, not just the date, so `out` must be empty on entry, as
    // to_values() leaves it. Month 120 then shows as 1999-120-7.
    out->clear();
    integer_value(y, out);
    out->push_back('-');
    integer_value(m, out);
    out->push_back('-');
    integer_value(day, out);
  }
}

// The column's value of the record, appended to `out`.
void value_of(const uint8_t* rec, const FlatColumn& c, std::string* out) {
  switch (c.type) {
    case ColumnType::kText: return text_value(rec, c, false, out);
    case ColumnType::kBlankText: return text_value(rec, c, true, out);
    case ColumnType::kControl: return control_value(rec, c, out);
    case ColumnType::kByte: return integer_value(get_byte(rec, ByteField{c.offset}), out);
    // A byte other than 0 or 1 also shows as Y, but store() writes 1 for Y, so to_values() reports
    // such a byte as not carried.
    case ColumnType::kFlag8: return out->push_back(get_byte(rec, ByteField{c.offset}) != 0 ? 'Y' : 'N');
    case ColumnType::kInt16: return integer_value(get_i16(rec, I16Field{c.offset}), out);
    case ColumnType::kFlag16: return out->push_back(get_i16(rec, I16Field{c.offset}) != 0 ? 'Y' : 'N');
    // Stored from 0, shown from 1. The sum is an int, so a stored 32767 gives 32768 without
    // overflow.
    case ColumnType::kNumber16: return integer_value(get_i16(rec, I16Field{c.offset}) + 1, out);
    case ColumnType::kAmount32: return amount_value(get_f32(rec, F32Field{c.offset}), out);
    case ColumnType::kRate32: return rate_value(get_f32(rec, F32Field{c.offset}), out);
    case ColumnType::kAmount64: return amount_value(get_f64(rec, F64Field{c.offset}), out);
    case ColumnType::kRate64: return rate_value(get_f64(rec, F64Field{c.offset}), out);
    case ColumnType::kDate: return date_value(get_date(rec, DateField{c.offset}), out);
    case ColumnType::kTable: break;
  }
  assert(false && "a table is never a column of its own");
}

// ---- Parsing ----------------------------------------------------------------

// The value in quotes, for a refusal.
std::string quoted(std::string_view v) {
  std::string s;
  s.reserve(v.size() + 2);
  s.push_back('"');
  s.append(v);
  s.push_back('"');
  return s;
}

// An empty string is not a number, which is how decimal_shape() turns down "5." and ".5".
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char ch : s)
    if (ch < '0' || ch > '9') return false;
  return true;
}

// A whole number in [lo, hi]; "" is 0 when `empty_is_zero`.
bool parse_integer(std::string_view v, long lo, long hi, long* out, std::string* reason) {
  // The digits are checked apart from the conversion, since from_chars stops quietly at the first
  // character it cannot use. An empty string is refused; callers that take it as 0 test for it
  // first.
  std::string_view digits = v;
  if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
  long n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // A number too long for a long passes this test, as it is all digits and read to its end, and
  // gets the range message below instead of this one.
  if (!all_digits(digits) || ec == std::errc::invalid_argument || end != v.data() + v.size()) {
    *reason = quoted(v) + " is not a whole number";
    return false;
  }
  if (ec == std::errc::result_out_of_range || n < lo || n > hi) {
    *reason = std::string(v) + " is outside what the field holds (" + std::to_string(lo) + " to " +
              std::to_string(hi) + ")";
    return false;
  }
  *out = n;
  return true;
}

// A decimal number: an optional minus, digits, an optional point and
// digits.  `*places` gets the digits after the point.
bool decimal_shape(std::string_view v, size_t* places) {
  if (!v.empty() && v.front() == '-') v.remove_prefix(1);
  // Without a point, substr takes the whole text and the number of places is 0; "12.50" gives 2.
  size_t point = v.find('.');
  std::string_view whole = v.substr(0, point);
  std::string_view frac = point == std::string_view::npos ? std::string_view() : v.substr(point + 1);
  if (!all_digits(whole) || (point != std::string_view::npos && !all_digits(frac))) return false;
  *places = frac.size();
  return true;
}

// The largest amount the reports total: cents through a 32-bit integer.
constexpr double kMaxCents = 2147483647.0;

template <class T>
bool parse_amount(std::string_view v, T* out, std::string* reason) {
  if (v.empty()) {
    *out = 0;
    return true;
  }
  size_t places = 0;
  if (!decimal_shape(v, &places)) {
    *reason = quoted(v) + " is not an amount (digits, a point and at most two decimals)";
    return false;
  }
  if (places > 2) {
    *reason = std::string(v) + " has more than two decimals";
    return false;
  }
  T value = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value, std::chars_format::fixed);
  // The field holds the amount when its value, rounded to cents, gives the
  // same cents back (a float keeps cents only up to some size).
  double cents = 0;
  // The cents are built from the digits alone, leaving out sign and point, so they are exact and
  // free of the rounding in `value`. For "12.5" this gives 125, and the next loop makes it 1250.
  for (char ch : v)
    if (ch != '-' && ch != '.') cents = cents * 10 + (ch - '0');
  for (size_t p = places; p < 2; ++p) cents *= 10;
  // 1234567.89 in a float is stored as 1234567.875, which rounds to 123456788 cents against
  // 123456789 typed, so it is refused. A double passes. The sign is dropped because `cents` has
  // none.
  const double stored_cents = std::fabs(std::round(static_cast<double>(value) * 100));
  if (ec != std::errc() || end != v.data() + v.size() || cents > kMaxCents || stored_cents != cents) {
    *reason = std::string(v) + " is outside what the field holds to the cent";
    return false;
  }
  *out = value;
  return true;
}

template <class T>
bool parse_rate(std::string_view v, T* out, std::string* reason) {
  if (v.empty()) {
    *out = 0;
    return true;
  }
  size_t places = 0;
  T value = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value, std::chars_format::fixed);
  // A rate has no cents to keep, so the nearest value T can hold is accepted. The shape test turns
  // away "inf" and "nan", which from_chars would take.
  if (!decimal_shape(v, &places) || ec != std::errc() || end != v.data() + v.size() || !std::isfinite(value)) {
    *reason = quoted(v) + " is not a decimal number the field holds";
    return false;
  }
  *out = value;
  return true;
}

bool parse_date_value(std::string_view v, PackedDate* out, std::string* reason) {
  if (v.empty()) {
    *out = 0;
    return true;
  }
  // The size is tested first, so the indexing and substr calls that follow stay inside the text.
  const bool shape = v.size() == 10 && v[4] == '-' && v[7] == '-' && all_digits(v.substr(0, 4)) &&
                     all_digits(v.substr(5, 2)) && all_digits(v.substr(8, 2));
  int y = 0, m = 0, d = 0;
  if (shape) {
    std::from_chars(v.data(), v.data() + 4, y);
    std::from_chars(v.data() + 5, v.data() + 7, m);
    std::from_chars(v.data() + 8, v.data() + 10, d);
  }
  // The month is known to be 1 to 12 before days_in_month() is asked. 2023-02-30 has the right
  // shape and is refused by the last test.
  if (!shape || y < 1800 || m < 1 || m > 12 || d < 1 || d > days_in_month(m, y)) {
    *reason = quoted(v) + " is no date (YYYY-MM-DD from 1800 on, or empty for none)";
    return false;
  }
  *out = make_date(d, m, y);
  return true;
}

bool parse_flag(std::string_view v, bool* out, std::string* reason) {
  // An empty cell means N, so the other fields of a used table entry can be filled in without
  // answering every flag.
  if (v.empty() || v == "N" || v == "n") {
    *out = false;
  } else if (v == "Y" || v == "y") {
    *out = true;
  } else {
    *reason = quoted(v) + " is not Y or N";
    return false;
  }
  return true;
}

int hex_digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// A control string with its escapes: \e, \\, \r, \n, \f, \t, \xNN.
bool parse_control(std::string_view v, std::string* bytes, std::string* reason) {
  bytes->clear();
  for (size_t i = 0; i < v.size(); ++i) {
    const char ch = v[i];
    if (static_cast<uint8_t>(ch) >= 0x80 || static_cast<uint8_t>(ch) < 0x20) {
      *reason = "a control string holds characters from a blank to ~ and escapes (\\e, \\x0f)";
      return false;
    }
    if (ch != '\\') {
      bytes->push_back(ch);
      continue;
    }
    // Checked before the index moves on, so the escape letter read below always exists.
    if (i + 1 >= v.size()) {
      *reason = "a backslash ends the control string (write \\\\ for one)";
      return false;
    }
    const char e = v[++i];
    switch (e) {
      case 'e': bytes->push_back('\x1B'); break;
      case '\\': bytes->push_back('\\'); break;
      case 'r': bytes->push_back('\r'); break;
      case 'n': bytes->push_back('\n'); break;
      case 'f': bytes->push_back('\f'); break;
      case 't': bytes->push_back('\t'); break;
      case 'x': {
        // Each digit is read only if the text reaches that far; a missing one counts as -1, just
        // like a character that is no hex digit.
        const int hi = i + 1 < v.size() ? hex_digit(v[i + 1]) : -1;
        const int lo = i + 2 < v.size() ? hex_digit(v[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          *reason = "\\x takes two hex digits";
          return false;
        }
        // control_value() stops at a zero byte, so whatever followed it would be lost on the way
        // back.
        if (hi == 0 && lo == 0) {
          *reason = "\\x00 would end the control string";
          return false;
        }
        // For \x1b the digits are 1 and 11, giving 27, the same byte as \e.
        bytes->push_back(static_cast<char>(hi * 16 + lo));
        // The index is on the x here; it moves to the second digit, and the loop steps past it.
        i += 2;
        break;
      }
      default:
        *reason = std::string("unknown escape \\") + e + " (\\e, \\\\, \\r, \\n, \\f, \\t, \\xNN)";
        return false;
    }
  }
  return true;
}

bool too_wide(size_t n, const FlatColumn& c, std::string* reason) {
  // A value may fill the field exactly, because the readers stop at the width and need no closing
  // zero.
  if (n <= c.width) return false;
  *reason = std::to_string(n) + " characters for a field of " + std::to_string(c.width);
  return true;
}

// Stores one value into its field of `rec` (zero-filled beforehand).
bool store(uint8_t* rec, const FlatColumn& c, std::string_view v, std::string* reason) {
  switch (c.type) {
    case ColumnType::kText:
    case ColumnType::kBlankText: {
      std::string bytes;
      // The width is compared after the conversion, since it counts code page bytes: an accented
      // letter of two UTF-8 bytes takes one byte in the field. Both tests set the reason
      // themselves.
      if (!utf8_to_cp437_bytes(v, &bytes, reason) || too_wide(bytes.size(), c, reason)) return false;
      // The rest of a plain text field keeps the zeros the record was filled with, which end the
      // text.
      std::memcpy(rec + c.offset, bytes.data(), bytes.size());
      // Even an empty value fills the field with blanks, unlike an unused table entry, which stays
      // all zero.
      if (c.type == ColumnType::kBlankText) std::memset(rec + c.offset + bytes.size(), ' ', c.width - bytes.size());
      return true;
    }
    case ColumnType::kControl: {
      std::string bytes;
      if (!parse_control(v, &bytes, reason) || too_wide(bytes.size(), c, reason)) return false;
      std::memcpy(rec + c.offset, bytes.data(), bytes.size());
      return true;
    }
    case ColumnType::kByte: {
      long n = 0;
      // An empty value leaves n at 0, which is then stored.
      if (!v.empty() && !parse_integer(v, 0, 255, &n, reason)) return false;
      set_byte(rec, ByteField{c.offset}, static_cast<uint8_t>(n));
      return true;
    }
    case ColumnType::kInt16: {
      long n = 0;
      if (!v.empty() && !parse_integer(v, -32768, 32767, &n, reason)) return false;
      set_i16(rec, I16Field{c.offset}, static_cast<int16_t>(n));
      return true;
    }
    case ColumnType::kNumber16: {
      long n = 0;
      // Numbering starts at 1, so an empty value has no natural meaning and is refused. In a
      // wholly empty table entry the cell does not get this far.
      if (v.empty()) {
        *reason = "a number is needed";
        return false;
      }
      // The upper limit is one more than an int16_t holds because 1 is taken off before storing:
      // 32768 becomes 32767.
      if (!parse_integer(v, 1, 32768, &n, reason)) return false;
      set_i16(rec, I16Field{c.offset}, static_cast<int16_t>(n - 1));
      return true;
    }
    case ColumnType::kFlag8:
    case ColumnType::kFlag16: {
      bool on = false;
      if (!parse_flag(v, &on, reason)) return false;
      if (c.type == ColumnType::kFlag8) set_byte(rec, ByteField{c.offset}, on ? 1 : 0);
      else set_i16(rec, I16Field{c.offset}, on ? 1 : 0);
      return true;
    }
    case ColumnType::kAmount32: {
      float f = 0;
      if (!parse_amount(v, &f, reason)) return false;
      set_f32(rec, F32Field{c.offset}, f);
      return true;
    }
    case ColumnType::kAmount64: {
      double d = 0;
      if (!parse_amount(v, &d, reason)) return false;
      set_f64(rec, F64Field{c.offset}, d);
      return true;
    }
    case ColumnType::kRate32: {
      float f = 0;
      if (!parse_rate(v, &f, reason)) return false;
      set_f32(rec, F32Field{c.offset}, f);
      return true;
    }
    case ColumnType::kRate64: {
      double d = 0;
      if (!parse_rate(v, &d, reason)) return false;
      set_f64(rec, F64Field{c.offset}, d);
      return true;
    }
    case ColumnType::kDate: {
      PackedDate d = 0;
      if (!parse_date_value(v, &d, reason)) return false;
      set_date(rec, DateField{c.offset}, d);
      return true;
    }
    case ColumnType::kTable: break;
  }
  *reason = "not a column";
  return false;
}

// Calls itself for each entry of a table. `base` is the offset the columns count from, `prefix`
// the name so far, and `entry` the index of the enclosing entry, or -1 outside tables.
void flatten(const Column* cols, uint32_t n, uint32_t base, const std::string& prefix, int entry,
             std::vector<FlatColumn>* out, std::vector<EntrySpan>* entries) {
  for (uint32_t i = 0; i < n; ++i) {
    const Column& c = cols[i];
    if (c.type != ColumnType::kTable) {
      // A table whose entry has one field names its columns by the table alone.
      std::string name = prefix.empty() ? c.name : (n == 1 ? prefix : prefix + "_" + c.name);
      out->push_back(FlatColumn{std::move(name), c.type, base + c.offset, c.width, c.meaning, entry});
      continue;
    }
    // For a table, `width` is the number of entries, not of bytes.
    for (uint32_t k = 0; k < c.width; ++k) {
      // Entries are numbered from 1: a field "b" in the second entry of table "a" becomes "a_2_b",
      // or just "a_2" when it is the only field.
      const std::string p = (prefix.empty() ? std::string() : prefix + "_") + c.name + "_" + std::to_string(k + 1);
      // A table at offset 100 with a stride of 12 has its third entry, k = 2, at 124.
      const uint32_t at = base + c.offset + k * c.stride;
      const int index = static_cast<int>(entries->size());
      // Recorded before the recursion, so out->size() is the index of the entry's first column.
      // The column count relies on the entry holding plain fields, each adding one column.
      entries->push_back(EntrySpan{at, c.stride, out->size(), c.entry_columns});
      flatten(c.entry, c.entry_columns, at, p, index, out, entries);
    }
  }
}

bool all_zero(const uint8_t* p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

}  // namespace

const std::vector<RecordLayout>& record_layouts() {
  static const std::vector<RecordLayout> layouts = make_layouts();
  return layouts;
}

const RecordLayout* find_record_layout(std::string_view path_or_kind) {
  size_t slash = path_or_kind.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? path_or_kind : path_or_kind.substr(slash + 1);
  // Workstation files end in three digits, so "/x/info.007" finds the workstation layout, while
  // plain "info" goes on to the location layout.
  if (base.size() == 8 && base.substr(0, 5) == "info." && all_digits(base.substr(5))) base = "info.NNN";
  for (const RecordLayout& l : record_layouts())
    if (base == l.file) return &l;
  return nullptr;
}

RecordCodec::RecordCodec(const RecordLayout& layout) : layout_(layout) {
  flatten(layout.columns, layout.column_count, 0, "", -1, &columns_, &entries_);
}

// The name must match exactly, table prefix and number included; -1 means there is no such column.
int RecordCodec::find(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].name == name) return static_cast<int>(i);
  return -1;
}

void RecordCodec::to_values(std::string_view record, std::vector<std::string>* values,
                            std::string* uncarried) const {
  assert(record.size() == layout_.length);
  const auto* rec = reinterpret_cast<const uint8_t*>(record.data());
  values->resize(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i) {
    const FlatColumn& c = columns_[i];
    // An entry of nothing but zeros gives empty cells. Formatted one by one, its fields would show
    // values such as 0 or N, and unused lines would look filled in.
    const bool unused = c.entry >= 0 && all_zero(rec + entries_[c.entry].offset, entries_[c.entry].length);
    std::string& v = (*values)[i];
    v.clear();
    if (!unused) value_of(rec, c, &v);
  }
  // The values must give back these very bytes; say where they do not.
  uncarried->clear();
  std::vector<std::string_view>& views = scratch_views_;
  // The views point into `values`, which must not change until from_values() is done.
  views.assign(values->begin(), values->end());
  std::string& rebuilt = scratch_record_;
  size_t bad = 0;
  std::string reason;
  // A stored date with month 13 is such a case: it is formatted, but the parser refuses it. The
  // values are still handed out, with the note beside them.
  if (!from_values(views, &rebuilt, &bad, &reason)) {
    *uncarried = "field " + columns_[bad].name + " holds a value its column cannot carry (" + reason + ")";
    return;
  }
  if (rebuilt == record) return;
  // Both records have the layout's length and are known to differ, so the search stops inside
  // them.
  size_t at = 0;
  while (rebuilt[at] == record[at]) ++at;
  // Table entries were flattened with offsets from the start of the record, so one comparison
  // serves them and the plain fields alike.
  for (const FlatColumn& c : columns_) {
    if (at >= c.offset && at < c.offset + c.width) {
      *uncarried = "field " + c.name + " holds bytes its column cannot carry (at offset " + std::to_string(at) + ")";
      return;
    }
  }
  *uncarried = "byte " + std::to_string(at) + ", outside the named fields, is not zero";
}

bool RecordCodec::from_values(const std::vector<std::string_view>& values, std::string* record, size_t* bad_column,
                              std::string* reason) const {
  assert(values.size() == columns_.size());
  // Bytes no column covers and entries left unused get their zeros here; store() counts on this
  // for short texts.
  record->assign(layout_.length, '\0');
  auto* rec = reinterpret_cast<uint8_t*>(record->data());
  for (size_t i = 0; i < columns_.size(); ++i) {
    const FlatColumn& c = columns_[i];
    if (c.entry >= 0) {
      // An unused line: every cell of its entry empty.
      const EntrySpan& e = entries_[c.entry];
      bool empty = true;
      // Stops at the first filled cell. A partly filled entry is stored in full, its empty cells
      // going through store() and taking that type's rule for empty.
      for (size_t k = e.first_column; k < e.first_column + e.column_count && empty; ++k) empty = values[k].empty();
      if (empty) {
        // Goes to the entry's last column, and the loop steps past it: with first column 10 and 3
        // columns, i becomes 12 and then 13.
        i = e.first_column + e.column_count - 1;
        continue;
      }
    }
    // On a refusal the record is left partly filled, so the caller must not use it.
    if (!store(rec, c, values[i], reason)) {
      *bad_column = i;
      return false;
    }
  }
  return true;
}

const char* column_type_words(ColumnType type) {
  switch (type) {
    case ColumnType::kText: return "text";
    case ColumnType::kBlankText: return "text, blank-padded";
    case ColumnType::kControl: return "control string";
    case ColumnType::kByte: return "number 0 to 255";
    case ColumnType::kFlag8:
    case ColumnType::kFlag16: return "Y or N";
    case ColumnType::kInt16: return "whole number";
    case ColumnType::kNumber16: return "number from 1";
    case ColumnType::kAmount32:
    case ColumnType::kAmount64: return "amount";
    case ColumnType::kRate32:
    case ColumnType::kRate64: return "decimal";
    case ColumnType::kDate: return "date";
    case ColumnType::kTable: return "table";
  }
  // Reached only by a value outside the enumeration.
  return "?";
}

// Converts every byte: unlike text_value(), it neither ends at a zero byte nor drops trailing
// blanks.
std::string cp437_bytes_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  append_cp437_text(bytes, &out);
  return out;
}

bool utf8_to_cp437_bytes(std::string_view utf8, std::string* bytes, std::string* reason) {
  bytes->clear();
  const auto& table = unicode_to_cp437();
  size_t at = 0;
  while (at < utf8.size()) {
    const auto b = static_cast<uint8_t>(utf8[at]);
    // Printable ASCII is the same in both encodings and skips the lookup; the rest, 0x7F and
    // control characters included, must be found in the table.
    if (b >= 0x20 && b < 0x7F) {
      bytes->push_back(static_cast<char>(b));
      ++at;
      continue;
    }
    char32_t c = 0;
    // Moves `at` past the character when it succeeds, so the loop always advances.
    if (!next_utf8(utf8, &at, &c)) {
      *reason = "the text is not UTF-8";
      return false;
    }
    // U+00E9 becomes the byte 0x82, while the euro sign, U+20AC, has no byte and is refused. The
    // bytes converted before a refusal stay in `bytes`.
    auto it = table.find(c);
    if (it == table.end()) {
      *reason = "the character " + character_words(c) + " is not in code page 437";
      return false;
    }
    bytes->push_back(static_cast<char>(it->second));
  }
  return true;
}

}  // namespace zt
