// The printing pass of the collection report: the collection records of
// the sort file in director and case date order, a page per director with
// the director's total, and, when more than one director was printed, a
// summary page with each director's total and the firm's.
#pragma once

#include <string>

#include "data/file_table.h"

namespace zt {

// The most directors the summary page lists: the last line is taken over
// by each later director, so it always shows the last one.
inline constexpr int kMaxSummaryDirectors = 50;

class CsvFile;

// Prints the report from the open sort file.  `firm_name` heads every page.
// With a CSV file, every account and total line also goes to it as a row
// (collection_csv.h).  When the gathering missed records (`incomplete` says
// why), the report's last line is "*** REPORT INCOMPLETE: <incomplete> ***";
// with no records that line is all the report prints.  Throws PrintAbort
// (print/printer.h) when the operator aborts.
void print_collection_report(FileEntry* sort, const std::string& firm_name, CsvFile* csv = nullptr,
                             const std::string& incomplete = "");

// The director's name for the page header and the summary: `director_name`
// from the directors file by the 3 initials, or the initials between two
// "'" characters when there is no such director.
std::string director_display_name(const char* initials);

}  // namespace zt
