// The CSV rows of a summary report.  With ZTCSV=PATH in the environment a
// report also writes, while it prints, one row for every printed detail
// line and every printed total line, after a header row: the row's kind,
// location number and name, group, name and account number, date and
// director, the text fields the program prints on its detail lines, each
// money column under its heading, and the calls and shares of the
// location totals.  A column the printed line leaves blank is empty.
//
// The file replaces the previous one only when the report has ended
// (finish_report_csv); a run that ends any other way, an aborted printing
// above all, leaves the previous file as it was.  A report that prints
// nothing writes the header row alone.
//
// The engine and the bodies open a row where they build the printed line
// (csv_begin_case_row, csv_begin_totals_row), the values reach it as they
// are printed (print_column_value and print_column_percent pass them on,
// the bodies add their text fields), and csv_end_row writes it.  Without
// an export every call does nothing.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/dates.h"  // PackedDate

namespace zt {

enum class CsvKind {
  kDetail,               // a contract's or case's detail line
  kArDetail,             // an A/R transaction's line
  kGroupSubtotal,        // "Group Subtotal", with its calls
  kGroupAverage,
  kLocationSubtotal,
  kLocationAverage,
  kLocationProportions,  // per cent of the proportion base
  kGrandTotal,
  kGrandAverage,
  kGrandProportions,
  kLocationTotal,        // a line of the location totals block
  kAllLocations,         // the block's closing "Grand Total:" line
  kIncomplete,           // the report misses records: why, in the Name field
};

// The kind as the file writes it ("detail", "group subtotal", ...).
const char* csv_kind_name(CsvKind kind);

class CsvFile;
struct CsvCase;

// The export of one run, owned by the run in progress (ReportRun::csv) and
// reached through the functions below: the file, the row being built and
// the names of the locations met so far.
class ReportCsv {
 public:
  // Writes the header row of the active profile.
  explicit ReportCsv(std::unique_ptr<CsvFile> file);
  ~ReportCsv();
  ReportCsv(const ReportCsv&) = delete;
  ReportCsv& operator=(const ReportCsv&) = delete;

  // The file, for its commit; the export writes nothing more.
  std::unique_ptr<CsvFile> release();
  // Opens a row of the location (0: none) and group.
  void begin(CsvKind kind, int location, std::string_view group);
  // Fields of the open row; nothing happens without one.
  void set_case(const CsvCase& line);
  void set_text(int index, std::string_view cp437);
  void set_column(int column, std::string value);
  void set_calls(int calls);
  void set_shares(double calls_share, double sales_share);
  void set_name(std::string_view cp437);
  // Writes the open row.
  void end();
  void name_location(int location, std::string name);

 private:
  std::string* field(size_t index);

  std::unique_ptr<CsvFile> file_;
  size_t texts_ = 0;
  size_t columns_ = 0;
  std::vector<std::string> row_;
  bool open_ = false;
  std::map<int, std::string> location_names_;
};

// Starts the export of the active profile's report when ZTCSV names a
// file: the temporary file and the header row.  When the file cannot be
// created the operator sees why, the report prints without it, and the
// answer is false.
bool start_report_csv();
// The report has ended: the file takes the place of the previous one (a
// failure is shown; the previous file then stays, and the answer is false).
bool finish_report_csv();
// The run ends without a finished report: the previous file stays.
void drop_report_csv();

// Identity of a detail line; the texts are code page 437 as the records
// hold them.
struct CsvCase {
  std::string_view name;
  std::string_view account;
  std::string_view director;
  PackedDate date = 0;
};

// Opens the row of a detail line of group_tail's location and group.
void csv_begin_case_row(CsvKind kind, const CsvCase& line);
// Opens the row of a totals line; location 0 and an empty group for the
// whole report, calls < 0 when the line shows none.
void csv_begin_totals_row(CsvKind kind, int location, std::string_view group, int calls);
// The value printed in money column `column` of the open row.
void csv_column_value(int column, double value);
// Text field `index` of the profile's csv_text_headings (code page 437).
void csv_text_value(int index, std::string_view text);
// Writes the open row.
void csv_end_row();

// The name of a location, as its heading prints it; rows of the location
// carry it.
void csv_location_name(int location, std::string_view name);
// A line of the location totals block (location 0: the closing line of
// the whole report): calls, the calls' share, total sales and their share.
void csv_location_total(int location, std::string_view name, int calls, double calls_share,
                        double total, double total_share);

// The row of the report's incomplete line, with the reason.
void csv_incomplete_row(std::string_view why);

}  // namespace zt
