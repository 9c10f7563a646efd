/*
 * Checks and parses CSV text for the report tests, and turns a printer stream into the lines it
 * leaves on paper. Reading takes three passes: the bytes are checked as UTF-8, the fields are
 * split into records, and then the record widths are compared with the first record, which becomes
 * the header. The first fault ends the reading with a message, usually carrying its byte offset.
 * The functions keep no state between calls.
 */
#include "tests/support/csv_reader.h"

#include <cstdint>

namespace zt::test {

namespace {

std::string at(size_t offset, const std::string& what) {
  return "byte " + std::to_string(offset) + ": " + what;
}

// Length of the UTF-8 sequence at `p`, 0 when it is not valid.
size_t utf8_length(const std::string& s, size_t p) {
  const auto b = static_cast<uint8_t>(s[p]);
  size_t n;
  uint32_t cp;
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) { n = 2; cp = b & 0x1F; }
  else if ((b & 0xF0) == 0xE0) { n = 3; cp = b & 0x0F; }
  else if ((b & 0xF8) == 0xF0) { n = 4; cp = b & 0x07; }
  else return 0;
  if (p + n > s.size()) return 0;
  for (size_t i = 1; i < n; ++i) {
    const auto c = static_cast<uint8_t>(s[p + i]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Smallest code point that needs n bytes, indexed by n. It refuses overlong forms: C1 BF decodes
  // to 0x7F, below the 0x80 of two bytes. Surrogates are refused as well.
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

int CsvTable::column(const std::string& heading) const {
  for (size_t i = 0; i < header.size(); ++i)
    if (header[i] == heading) return static_cast<int>(i);
  return -1;
}

bool read_csv_strict(const std::string& text, CsvTable* table, std::string* error) {
  *table = CsvTable{};
  for (size_t p = 0; p < text.size();) {
    size_t n = utf8_length(text, p);
    if (n == 0) {
      *error = at(p, "not UTF-8");
      return false;
    }
    p += n;
  }
  if (text.empty()) {
    *error = "empty file: no header row";
    return false;
  }
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  size_t p = 0;
  for (;;) {
    field.clear();
    if (p < text.size() && text[p] == '"') {
      for (++p;; ++p) {
        if (p >= text.size()) {
          *error = at(p, "quoted field not closed");
          return false;
        }
        if (text[p] != '"') {
          field += text[p];
        } else if (p + 1 < text.size() && text[p + 1] == '"') {
          field += '"';
          ++p;
        } else {
          ++p;
          break;
        }
      }
    } else {
      while (p < text.size() && text[p] != ',' && text[p] != '\r') {
        if (text[p] == '"' || text[p] == '\n') {
          *error = at(p, "quote or line feed inside an unquoted field");
          return false;
        }
        field += text[p++];
      }
    }
    record.push_back(field);
    if (p < text.size() && text[p] == ',') {
      ++p;
      continue;
    }
    // Text after a closing quote, a bare CR and a missing last line end all fail here. p is at
    // most text.size(), so compare cannot throw, and at the end it compares an empty string.
    if (text.compare(p, 2, "\r\n") != 0) {
      *error = at(p, "record not ended by CR LF");
      return false;
    }
    p += 2;
    records.push_back(record);
    record.clear();
    // Tested only after a CR LF, so the final line end does not start an empty record.
    if (p == text.size()) break;
  }
  table->header = records.front();
  for (size_t i = 1; i < records.size(); ++i) {
    // Records are numbered from 1 with the header as the first. On failure the header and the rows
    // before this one stay in the table.
    if (records[i].size() != table->header.size()) {
      *error = "record " + std::to_string(i + 1) + " has " + std::to_string(records[i].size()) +
               " fields, the header " + std::to_string(table->header.size());
      return false;
    }
    table->rows.push_back(records[i]);
  }
  return true;
}

bool csv_cents(const std::string& field, long long* cents) {
  *cents = 0;
  if (field.empty()) return true;
  size_t p = 0;
  bool negative = false;
  if (field[0] == '-') {
    negative = true;
    p = 1;
  }
  size_t point = field.find('.', p);
  // For "-1234.05" p is 1, point is 5 and the size 8 is 5 + 3; ".50" fails because no digit
  // precedes the point.
  if (point == std::string::npos || point == p || field.size() != point + 3) return false;
  long long value = 0;
  for (size_t i = p; i < field.size(); ++i) {
    if (i == point) continue;
    if (field[i] < '0' || field[i] > '9') return false;
    value = value * 10 + (field[i] - '0');
  }
  *cents = negative ? -value : value;
  return true;
}

std::vector<std::string> paper_lines(const std::string& stream) {
  std::vector<std::string> lines(1);
  size_t column = 0;
  for (size_t p = 0; p < stream.size(); ++p) {
    const char c = stream[p];
    if (c == '\n' || c == '\f') {
      lines.emplace_back();
      column = 0;
    } else if (c == '\r') {
      column = 0;
    } else if (c == ' ') {
      ++column;
    } else if (c == '\x1b') {
      ++p;  // the set-up strings' two-byte sequences
    } else if (static_cast<uint8_t>(c) >= 0x20) {
      std::string& line = lines.back();
      // Columns skipped by blanks are filled only when a character lands beyond them: "Title", CR,
      // seven blanks and "page" give "Title  page". A character landing on an occupied column
      // replaces it.
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  for (std::string& line : lines)
    while (!line.empty() && line.back() == ' ') line.pop_back();
  return lines;
}

}  // namespace zt::test
