/*
 * Turns single values into CSV text and joins them into records. The converters for text, dates
 * and amounts do no quoting; csv_record passes each field through csv_quote, so callers hand it
 * unquoted fields.
 */
#include "print/csv_fields.h"

#include <cstdio>

#include "platform/terminal/cp437.h"
#include "util/dates.h"

namespace zt {

std::string csv_text(std::string_view cp437) {
  // The zero byte is looked for first, so blanks just before it are trimmed too: "AB  \0X" gives
  // "AB".
  size_t n = 0;
  while (n < cp437.size() && cp437[n] != '\0') ++n;
  while (n > 0 && cp437[n - 1] == ' ') --n;
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) append_cp437_utf8(&out, static_cast<uint8_t>(cp437[i]));
  return out;
}

std::string csv_date(PackedDate date) {
  const int day = date_day(date), month = date_month(date), year = date_year(date);
  // The month is tested before days_in_month is asked about it.
  if (date == 0 || month < 1 || month > 12 || day < 1 || day > days_in_month(month, year)) return "";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

std::string csv_amount(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", value);
  std::string text = buf;
  // -0.004 rounds to "-0.00" and loses its sign here.
  if (text == "-0.00") return "0.00";
  return text;
}

std::string csv_quote(std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string csv_record(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    out += csv_quote(fields[i]);
  }
  out += "\r\n";
  return out;
}

}  // namespace zt
