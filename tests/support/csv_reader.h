// A strict reader of CSV files as RFC 4180 defines them, for the tests of
// the reports' CSV rows: every record ends with CR LF (the last one too),
// fields are separated by commas, a field holding a comma, a quote, CR or
// LF is enclosed in quotes with its quotes doubled, an unquoted field holds
// none of them, and every record has as many fields as the header.  The
// text must be valid UTF-8.  Anything else is refused with the byte offset
// of the fault.
#pragma once

#include <string>
#include <vector>

namespace zt::test {

struct CsvTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;

  // Index of the header field, -1 when there is none.
  int column(const std::string& heading) const;
};

// Parses `text`; false with a description of the first fault in *error.
bool read_csv_strict(const std::string& text, CsvTable* table, std::string* error);

// Amount text "123.45" / "-0.50" to cents; an empty field is 0.  False
// when the text is no amount with exactly two decimals.
bool csv_cents(const std::string& field, long long* cents);

// The lines of a printer stream as they stand on paper: CR returns to the
// left margin, a blank moves on without erasing, LF and FF end the line,
// other control bytes and escape sequences of the set-up strings are
// dropped.  Trailing blanks are removed.
std::vector<std::string> paper_lines(const std::string& stream);

}  // namespace zt::test
