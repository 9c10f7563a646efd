/*
 * Lays out the report on numbered lines and columns, keeping its place in the run's PageState and
 * taking widths and limits from the active profile. The headings and advance_detail_line test
 * line_no against those limits and start a page when needed, in the order page header, location
 * heading, group heading. Location texts come from one company area that get_location refills, so
 * each routine loads its location just before reading it. Amounts and per cents go both to the
 * page and to the open CSV row.
 */
#include "engine/page.h"

#include <cstring>
#include <string>

#include "data/company.h"
#include "data/layout.h"
#include "engine/groups.h"
#include "engine/profile.h"
#include "engine/report_run.h"
#include "engine/report_csv.h"
#include "engine/run.h"
#include "engine/selection.h"
#include "print/printer.h"
#include "util/dates.h"
#include "util/text.h"

namespace zt {

int16_t& line_no() { return current_run().page.line_no; }
int16_t& page_no() { return current_run().page.page_no; }

namespace {

constexpr int kAddressWidth = 40;

// A text field of the location area, at most `width` characters.
std::string location_field(TextField field, int width) {
  // Only narrows the by-value copy of the field; a width above the field's own must not read into
  // the bytes after it.
  if (width < static_cast<int>(field.width)) field.width = static_cast<uint32_t>(width);
  return get_text(company_area(), field);
}

void print_centred(int line, std::string text) {
  print_at_text(line, 0, center_text(text, active_profile().page_width).c_str());
}

std::string title_line() {
  const ReportProfile& p = active_profile();
  const Selection& s = report_selection();
  if (s.period_type == kPeriodRange)
    return strprintf(p.range_title ? p.range_title : "%s %s", format_date(s.start_date).c_str(),
                     format_date(s.end_date).c_str());
  return strprintf(p.period_title ? p.period_title : "%s %d", period_title_name(s).c_str(),
                   selection_full_year(s));
}

std::string location_line() {
  const ReportProfile& p = active_profile();
  const Selection& s = report_selection();
  if (s.location == 0) return "For ALL Locations";
  // A missing location has been reported; the line shows what the area holds.
  (void)get_location(s.location - 1);
  TextField field = p.location_line == LocationLine::kAddress1 ? location_rec::loc_address1
                                                               : location_rec::loc_name;
  return strprintf("For Location %d: %.40s", s.location, location_field(field, 40).c_str());
}

}  // namespace

void print_at_text(int line, int column, const char* text) {
  print_at(line, column);
  print_text(text);
}

void print_page_header() {
  const ReportProfile& p = active_profile();
  // A missing first location has been reported; the header shows what the area holds.
  (void)get_location(0);
  // Copied out before location_line runs, because that call may load another location into the
  // same area.
  std::string firm = location_field(location_rec::loc_name, p.firm_name_width);
  if (page_no() != 0) print_text("\f");
  line_no() = 0;
  print_centred(0, firm);
  ++page_no();
  std::string page = strprintf("page: %2d", page_no());
  // Right-aligned at 233, "page:  1" is 8 characters long and starts at 225; page 100 starts at
  // 224.
  int col = p.page_no_right_aligned ? p.page_no_column - static_cast<int>(page.size())
                                    : p.page_no_column;
  print_at_text(0, col, page.c_str());
  print_centred(1, title_line());
  print_centred(2, location_line());
  int line = 3;
  if (p.ar_line_in_header)
    print_centred(line++, run_state().ar_scan ? "Including A/R detail" : "Not including A/R detail");
  print_centred(line++, strprintf("Printed %s", today_text().c_str()));
  ++line;  // blank line before the heads
  for (const std::string& head : p.head_lines) print_at_text(line++, 0, head.c_str());
  line_no() = static_cast<int16_t>(line);
}

void print_location_heading() {
  const ReportProfile& p = active_profile();
  if (!group_tail()) return;
  // With a limit of 55, a heading begun at line_no 51 stays on the page and one at 52 moves to the
  // next.
  if (line_no() + 4 > p.heading_last_line) print_page_header();
  ++line_no();
  // A missing location has been reported; the heading shows what the area holds.
  (void)get_location(group_tail()->location - 1);
  std::string text = trim_right(location_field(location_rec::loc_name, kAddressWidth));
  // The CSV gets the bare name, so this call must precede the appending of the addresses.
  csv_location_name(group_tail()->location, text);
  for (TextField f : {location_rec::loc_address1, location_rec::loc_address2}) {
    std::string part = trim_right(location_field(f, kAddressWidth));
    if (!is_blank(part)) text += ", " + part;
  }
  print_at_text(line_no(), 0,
                strprintf(" Location %d: %s", group_tail()->location, text.c_str()).c_str());
  ++line_no();
}

void print_group_heading() {
  const ReportProfile& p = active_profile();
  if (!group_tail()) return;
  // The new page has reset line_no, so the nested location heading finds room and starts no second
  // page.
  if (line_no() + 2 > p.heading_last_line) {
    print_page_header();
    print_location_heading();
  }
  // A 16-character name has no terminator, so the length is bounded by the field.
  std::string name(group_tail()->name, strnlen(group_tail()->name, sizeof group_tail()->name));
  print_at_text(line_no(), 0, strprintf("    Group: '%.16s'", name.c_str()).c_str());
  if (report_selection().detail) line_no() += 2;
}

void print_separator(int line, bool double_rule) {
  const ReportProfile& p = active_profile();
  char ch = double_rule ? '=' : '-';
  for (const ReportColumn& c : p.columns)
    print_at_text(line, c.position, std::string(c.narrow ? 7 : 9, ch).c_str());
  for (const ExtraRule& r : p.extra_rules)
    print_at_text(line, r.position, std::string(static_cast<size_t>(r.width), ch).c_str());
}

void advance_detail_line() {
  ++line_no();
  // The last body line itself may be used; only stepping past it breaks the page.
  if (line_no() > active_profile().last_body_line) {
    print_page_header();
    print_location_heading();
    print_group_heading();
  }
}

void print_column_value(int line, int column, double value) {
  const ReportProfile& p = active_profile();
  if (column < 0 || column >= p.column_count()) return;
  const ReportColumn& c = p.columns[column];
  // The usual formats without printf's cost: a detail line holds a dozen.
  const std::string text = c.format ? strprintf(c.format, value) : fixed_text(value, c.narrow ? 7 : 9, 2);
  print_at_text(line, c.position, text.c_str());
  csv_column_value(column, value);
}

void print_column_percent(int line, int column, double value) {
  const ReportProfile& p = active_profile();
  if (column < 0 || column >= p.column_count()) return;
  const ReportColumn& c = p.columns[column];
  // The column's own format is not used here; the sign makes the text 10 wide, or 8 when narrow.
  print_at_text(line, c.position, strprintf(c.narrow ? "%7.2f%%" : "%9.2f%%", value).c_str());
  csv_column_value(column, value);
}

void print_detail_amounts(int line, const double* amounts) {
  int n = active_profile().column_count();
  for (int k = 0; k < n; ++k) {
    // Rounding comes before the test, so 0.004 leaves the column blank instead of printing 0.00.
    double r = round_to(amounts[k], 2);
    if (r != 0) print_column_value(line, k, r);
  }
}

}  // namespace zt
