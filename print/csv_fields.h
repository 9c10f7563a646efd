// The fields of a CSV row as a spreadsheet reads them: text in UTF-8,
// dates in ISO form, amounts with two decimals and a point, and the
// quoting of RFC 4180.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/dates.h"  // PackedDate

namespace zt {

// A record's text field (code page 437 bytes) in UTF-8, trailing blanks
// removed.  A zero byte ends the text, as it ends the field.
std::string csv_text(std::string_view cp437);

// "YYYY-MM-DD"; "" for no date (0) and for a date that does not exist
// (month or day out of range), which a spreadsheet could not read as one.
std::string csv_date(PackedDate date);

// Two decimals and a point, no thousands separators: "1234.50", "-12.00".
// A value that prints as minus zero is written "0.00".
std::string csv_amount(double value);

// The field as it stands in the file: quoted (with inner quotes doubled)
// when it holds a comma, a quote, CR or LF; otherwise unchanged.
std::string csv_quote(std::string_view field);

// One record: the fields quoted, separated by commas, ended by CR LF.
std::string csv_record(const std::vector<std::string>& fields);

}  // namespace zt
