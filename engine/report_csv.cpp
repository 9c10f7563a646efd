/*
 * Builds CSV rows next to the printed report and writes them to the export of the run in progress.
 * Each row has the same layout: identity fields, the profile's text fields, its money columns,
 * then calls and shares. A row is opened blank by begin, filled through the setters in any order
 * and written by end. The csv_ functions look up the run's export and do nothing without one, so
 * the printing code can call them unconditionally.
 */
#include "engine/report_csv.h"

#include <map>
#include <memory>
#include <vector>

#include "engine/groups.h"
#include "engine/profile.h"
#include "engine/report_run.h"
#include "print/csv_fields.h"
#include "print/csv_file.h"

namespace zt {

namespace {

// Identity fields at the start of every row.
enum IdentityField { kKind, kLocation, kLocationName, kGroup, kName, kAccount, kDate, kDirector, kIdentityFields };
// Must stay in the order of the enum: headings are written in array order, while values are stored
// by enumerator.
const char* const kIdentityHeadings[kIdentityFields] = {"Kind", "Location", "Location Name", "Group",
                                                        "Name", "Account",  "Date",          "Director"};
// Fields after the money columns: the calls of a subtotal or of a line of
// the location totals, and the shares of the location totals.
enum TrailingField { kCalls, kCallsShare, kSalesShare, kTrailingFields };
const char* const kTrailingHeadings[kTrailingFields] = {"Calls", "Calls %", "Sales %"};

// The export of the run in progress, nullptr when there is none.
ReportCsv* run_csv() { return run_in_progress() ? current_run().csv.get() : nullptr; }

// Spans the whole field because a 16-character name has no terminator; for a shorter name the view
// includes the zero bytes behind it.
std::string_view tail_group() {
  if (!group_tail()) return {};
  return std::string_view(group_tail()->name, sizeof group_tail()->name);
}

}  // namespace

// Takes the layout from the active profile, so the run's profile must be in place first. With 2
// text headings and 12 columns a row has 8 + 2 + 12 + 3 = 25 fields, and the first money column is
// at index 10.
ReportCsv::ReportCsv(std::unique_ptr<CsvFile> file) : file_(std::move(file)) {
  const ReportProfile& p = active_profile();
  texts_ = p.csv_text_headings.size();
  columns_ = static_cast<size_t>(p.column_count());
  std::vector<std::string> header(kIdentityHeadings, kIdentityHeadings + kIdentityFields);
  for (const std::string& h : p.csv_text_headings) header.push_back(h);
  for (int k = 0; k < p.column_count(); ++k) {
    const char* h = p.columns[k].heading;
    // A column without a heading is numbered from 1, so index 0 becomes "Column 1".
    header.push_back(h ? h : "Column " + std::to_string(k + 1));
  }
  header.insert(header.end(), kTrailingHeadings, kTrailingHeadings + kTrailingFields);
  file_->write_row(header);
}

ReportCsv::~ReportCsv() = default;

// Leaves file_ null, after which begin opens no further row.
std::unique_ptr<CsvFile> ReportCsv::release() { return std::move(file_); }

// Blanks every field, so nothing carries over from the previous row; a row begun but not ended is
// discarded. Location 0 leaves both location fields empty, and the name appears only if
// name_location was called for that number earlier.
void ReportCsv::begin(CsvKind kind, int location, std::string_view group) {
  if (!file_) return;
  row_.assign(kIdentityFields + texts_ + columns_ + kTrailingFields, std::string());
  open_ = true;
  row_[kKind] = csv_kind_name(kind);
  if (location != 0) {
    row_[kLocation] = std::to_string(location);
    auto name = location_names_.find(location);
    if (name != location_names_.end()) row_[kLocationName] = name->second;
  }
  row_[kGroup] = csv_text(group);
}

// The common gate of the setters: with no row open it gives nullptr, and the value is dropped.
std::string* ReportCsv::field(size_t index) { return open_ && index < row_.size() ? &row_[index] : nullptr; }

void ReportCsv::set_case(const CsvCase& line) {
  if (!open_) return;
  row_[kName] = csv_text(line.name);
  row_[kAccount] = csv_text(line.account);
  row_[kDirector] = csv_text(line.director);
  row_[kDate] = csv_date(line.date);
}

// The check against texts_ keeps a text from landing in the money columns, which follow directly
// in the row.
void ReportCsv::set_text(int index, std::string_view cp437) {
  if (index < 0 || static_cast<size_t>(index) >= texts_) return;
  if (std::string* f = field(kIdentityFields + static_cast<size_t>(index))) *f = csv_text(cp437);
}

// Checked against columns_ for the same reason: with 12 columns, column 12 would otherwise
// overwrite the Calls field.
void ReportCsv::set_column(int column, std::string value) {
  if (column < 0 || static_cast<size_t>(column) >= columns_) return;
  if (std::string* f = field(kIdentityFields + texts_ + static_cast<size_t>(column))) *f = std::move(value);
}

void ReportCsv::set_calls(int calls) {
  if (std::string* f = field(kIdentityFields + texts_ + columns_ + kCalls)) *f = std::to_string(calls);
}

void ReportCsv::set_shares(double calls_share, double sales_share) {
  const size_t first = kIdentityFields + texts_ + columns_;
  if (std::string* f = field(first + kCallsShare)) *f = csv_amount(calls_share);
  if (std::string* f = field(first + kSalesShare)) *f = csv_amount(sales_share);
}

void ReportCsv::set_name(std::string_view cp437) {
  if (std::string* f = field(kName)) *f = csv_text(cp437);
}

// Clearing open_ makes a second call do nothing, so a row is written once.
void ReportCsv::end() {
  if (!open_) return;
  file_->write_row(row_);
  open_ = false;
}

void ReportCsv::name_location(int location, std::string name) { location_names_[location] = std::move(name); }

const char* csv_kind_name(CsvKind kind) {
  switch (kind) {
    case CsvKind::kDetail: return "detail";
    case CsvKind::kArDetail: return "ar detail";
    case CsvKind::kGroupSubtotal: return "group subtotal";
    case CsvKind::kGroupAverage: return "group average";
    case CsvKind::kLocationSubtotal: return "location subtotal";
    case CsvKind::kLocationAverage: return "location average";
    case CsvKind::kLocationProportions: return "location proportions";
    case CsvKind::kGrandTotal: return "grand total";
    case CsvKind::kGrandAverage: return "grand average";
    case CsvKind::kGrandProportions: return "grand proportions";
    case CsvKind::kLocationTotal: return "location total";
    case CsvKind::kAllLocations: return "all locations";
    case CsvKind::kIncomplete: return "report incomplete";
  }
  return "";
}

// False only when start_run_csv reports a refusal. When it gives no file without refusing, the
// result is true and the run continues without an export. Any earlier export is dropped first.
bool start_report_csv() {
  ReportRun& run = current_run();
  run.csv.reset();
  bool refused = false;
  std::unique_ptr<CsvFile> file = start_run_csv(&refused);
  if (file) run.csv = std::make_unique<ReportCsv>(std::move(file));
  return !refused;
}

// Passes ownership of the file to finish_run_csv and then removes the export, so later csv_ calls
// have no effect. Having no export counts as success.
bool finish_report_csv() {
  ReportCsv* csv = run_csv();
  if (!csv) return true;
  const bool written = finish_run_csv(csv->release());
  current_run().csv.reset();
  return written;
}

// Ends the export without going through finish_run_csv.
void drop_report_csv() {
  if (run_in_progress()) current_run().csv.reset();
}

// Location and group come from the current group, so the sale's group must be open before its row
// is begun; with no group, both stay empty.
void csv_begin_case_row(CsvKind kind, const CsvCase& line) {
  ReportCsv* csv = run_csv();
  if (!csv) return;
  csv->begin(kind, group_tail() ? group_tail()->location : 0, tail_group());
  csv->set_case(line);
}

void csv_begin_totals_row(CsvKind kind, int location, std::string_view group, int calls) {
  ReportCsv* csv = run_csv();
  if (!csv) return;
  csv->begin(kind, location, group);
  // A negative count leaves the Calls field blank, while 0 is written as "0".
  if (calls >= 0) csv->set_calls(calls);
}

void csv_column_value(int column, double value) {
  if (ReportCsv* csv = run_csv()) csv->set_column(column, csv_amount(value));
}

void csv_text_value(int index, std::string_view text) {
  if (ReportCsv* csv = run_csv()) csv->set_text(index, text);
}

void csv_end_row() {
  if (ReportCsv* csv = run_csv()) csv->end();
}

void csv_location_name(int location, std::string_view name) {
  if (ReportCsv* csv = run_csv()) csv->name_location(location, csv_text(name));
}

void csv_location_total(int location, std::string_view name, int calls, double calls_share, double total,
                        double total_share) {
  ReportCsv* csv = run_csv();
  if (!csv) return;
  // Must come before begin, which looks the name up while filling the row. Location 0 stands for
  // the line of all locations and has no name to register.
  if (location != 0) csv->name_location(location, csv_text(name));
  csv->begin(location != 0 ? CsvKind::kLocationTotal : CsvKind::kAllLocations, location, {});
  csv->set_calls(calls);
  csv->set_shares(calls_share, total_share);
  // The total goes under the money column that the profile names as its total column; the other
  // money columns stay blank.
  csv->set_column(active_profile().total_column, csv_amount(total));
  csv->end();
}

void csv_incomplete_row(std::string_view why) {
  ReportCsv* csv = run_csv();
  if (!csv) return;
  csv->begin(CsvKind::kIncomplete, 0, {});
  // The reason is put in the Name field, since the layout has no field of its own for it.
  csv->set_name(why);
  csv->end();
}

}  // namespace zt
