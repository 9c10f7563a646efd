// Page layout of the summary reports: page header, location and group
// headings, separators, the line counter and the page-break rules.
#pragma once

#include <cstdint>

namespace zt {

// The page state of a run.
struct PageState {
  int16_t line_no = 0;  // line of the current page for the next text
  int16_t page_no = 0;  // pages begun so far
};

// The run's page state (engine/report_run.h).
int16_t& line_no();
int16_t& page_no();

// Ends the previous page with a form feed (not before the first page) and
// prints the header: firm name and page number, title, location line, the
// A/R line when the profile has one, "Printed", the column heads.  Sets
// line_no to the first body line.
void print_page_header();

// " Location %d: name, address1, address2" of group_tail's location, after a
// blank line; a new page first when it no longer fits.
void print_location_heading();

// "    Group: '%.16s'" of group_tail; a new page (with the location heading)
// first when it no longer fits.  Advances two lines in detail mode only.
void print_group_heading();

// The single or double separator under every column (and the profile's
// extra rules) on the given line; line_no does not move.
void print_separator(int line, bool double_rule);

// Advances line_no by one after a detail line (or a printed A/R line); past
// the last body line a new page starts with the page header, the location
// heading and the group heading.
void advance_detail_line();

// Prints `value` in the column's format at the column's position on `line`.
// The value and print_column_percent's also go to the open CSV row.
void print_column_value(int line, int column, double value);

// Prints the per cent `value` ("%9.2f%%", "%7.2f%%" when narrow) at the
// column's position on `line`.
void print_column_percent(int line, int column, double value);

// Detail amounts: every column whose amount rounded to cents is not zero,
// printed rounded, on `line`.
void print_detail_amounts(int line, const double* amounts);

// Positioned text: print_at(line, column) then print_text(text).
void print_at_text(int line, int column, const char* text);

}  // namespace zt
