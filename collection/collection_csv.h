// The CSV rows of the collection report (ZTCSV=PATH): a header row, then
// one row per printed account and per printed total, in the order of the
// report.  Columns: kind, director, name, account number, payor, phone,
// case date, balance, last payment and its date.  Kinds: "account",
// "director total" (the total under a director's accounts), "director
// summary" (a line of the summary page), "firm total" and "report
// incomplete" (the report missed records; why, in the Name column).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zt {

std::vector<std::string> collection_csv_header();

// The row of an account: `director` is the director's name as the page
// header shows it (code page 437), `rec` the collection record.
std::vector<std::string> collection_account_row(const std::string& director, const uint8_t* rec);

// The row of a total line: its kind, the director ("" for the firm) and the
// amount, in the balance column.
std::vector<std::string> collection_total_row(const char* kind, const std::string& director, double amount);

// The row of the report's incomplete line: the reason in the Name column.
std::vector<std::string> collection_incomplete_row(const std::string& why);

}  // namespace zt
