#include "engine/report_csv.h"

#include <map>
#include <memory>
#include <vector>

#include "engine/groups.h"
#include "engine/profile.h"
#include "print/csv_fields.h"
#include "print/csv_file.h"

namespace zt {

namespace {

// Identity fields at the start of every row.
enum IdentityField { kKind, kLocation, kLocationName, kGroup, kName, kAccount, kDate, kDirector, kIdentityFields };
const char* const kIdentityHeadings[kIdentityFields] = {"Kind", "Location", "Location Name", "Group",
                                                        "Name", "Account",  "Date",          "Director"};
// Fields after the money columns, filled by the location totals block.
enum TrailingField { kCalls, kCallsShare, kSalesShare, kTrailingFields };
const char* const kTrailingHeadings[kTrailingFields] = {"Calls", "Calls %", "Sales %"};

class ReportCsv {
 public:
  explicit ReportCsv(std::unique_ptr<CsvFile> file) : file_(std::move(file)) {
    const ReportProfile& p = active_profile();
    texts_ = p.csv_text_headings.size();
    columns_ = static_cast<size_t>(p.column_count());
    std::vector<std::string> header(kIdentityHeadings, kIdentityHeadings + kIdentityFields);
    for (const std::string& h : p.csv_text_headings) header.push_back(h);
    for (int k = 0; k < p.column_count(); ++k) {
      const char* h = p.columns[k].heading;
      header.push_back(h ? h : "Column " + std::to_string(k + 1));
    }
    header.insert(header.end(), kTrailingHeadings, kTrailingHeadings + kTrailingFields);
    file_->write_row(header);
  }

  std::unique_ptr<CsvFile> release() { return std::move(file_); }

  void begin(CsvKind kind, int location, std::string_view group) {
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
  std::string* field(IdentityField f) { return open_ ? &row_[f] : nullptr; }
  std::string* text(int index) {
    return open_ && index >= 0 && static_cast<size_t>(index) < texts_ ? &row_[kIdentityFields + index] : nullptr;
  }
  std::string* column(int k) {
    return open_ && k >= 0 && static_cast<size_t>(k) < columns_ ? &row_[kIdentityFields + texts_ + k] : nullptr;
  }
  std::string* trailing(TrailingField f) { return open_ ? &row_[kIdentityFields + texts_ + columns_ + f] : nullptr; }
  void end() {
    if (!open_) return;
    file_->write_row(row_);
    open_ = false;
  }
  void name_location(int location, std::string name) { location_names_[location] = std::move(name); }

 private:
  std::unique_ptr<CsvFile> file_;
  size_t texts_ = 0;
  size_t columns_ = 0;
  std::vector<std::string> row_;
  bool open_ = false;
  std::map<int, std::string> location_names_;
};

std::unique_ptr<ReportCsv> g_csv;

std::string_view tail_group() {
  if (!group_tail()) return {};
  return std::string_view(group_tail()->name, sizeof group_tail()->name);
}

}  // namespace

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

void start_report_csv() {
  g_csv.reset();
  std::unique_ptr<CsvFile> file = start_run_csv();
  if (file) g_csv = std::make_unique<ReportCsv>(std::move(file));
}

void finish_report_csv() {
  if (!g_csv) return;
  finish_run_csv(g_csv->release());
  g_csv.reset();
}

void drop_report_csv() { g_csv.reset(); }

bool report_csv_active() { return g_csv != nullptr; }

void csv_begin_case_row(CsvKind kind, const CsvCase& line) {
  if (!g_csv) return;
  g_csv->begin(kind, group_tail() ? group_tail()->location : 0, tail_group());
  *g_csv->field(kName) = csv_text(line.name);
  *g_csv->field(kAccount) = csv_text(line.account);
  *g_csv->field(kDirector) = csv_text(line.director);
  *g_csv->field(kDate) = csv_date(line.date);
}

void csv_begin_totals_row(CsvKind kind, int location, std::string_view group, int calls) {
  if (!g_csv) return;
  g_csv->begin(kind, location, group);
  if (calls >= 0) *g_csv->trailing(kCalls) = std::to_string(calls);
}

void csv_column_value(int column, double value) {
  if (!g_csv) return;
  if (std::string* f = g_csv->column(column)) *f = csv_amount(value);
}

void csv_text_value(int index, std::string_view text) {
  if (!g_csv) return;
  if (std::string* f = g_csv->text(index)) *f = csv_text(text);
}

void csv_end_row() {
  if (g_csv) g_csv->end();
}

void csv_location_name(int location, std::string_view name) {
  if (g_csv) g_csv->name_location(location, csv_text(name));
}

void csv_location_total(int location, std::string_view name, int calls, double calls_share, double total,
                        double total_share) {
  if (!g_csv) return;
  if (location != 0) g_csv->name_location(location, csv_text(name));
  g_csv->begin(location != 0 ? CsvKind::kLocationTotal : CsvKind::kAllLocations, location, {});
  *g_csv->trailing(kCalls) = std::to_string(calls);
  *g_csv->trailing(kCallsShare) = csv_amount(calls_share);
  *g_csv->trailing(kSalesShare) = csv_amount(total_share);
  if (std::string* f = g_csv->column(active_profile().total_column)) *f = csv_amount(total);
  g_csv->end();
}

void csv_incomplete_row(std::string_view why) {
  if (!g_csv) return;
  g_csv->begin(CsvKind::kIncomplete, 0, {});
  *g_csv->field(kName) = csv_text(why);
  g_csv->end();
}

}  // namespace zt
