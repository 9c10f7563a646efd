// The report profile: everything that makes one summary report program out
// of the shared engine.  A program differs from another only through its
// profile (constants) and through the hooks of its own report body; the
// engine never tests program names.
//
// The run of a report holds its profile (engine/report_run.h); the
// engine's routines (selection, page layout, groups, statistics) read it
// through active_profile().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/program_style.h"

namespace zt {

// The most report columns of any program (vestrasales).
inline constexpr int kMaxColumns = 18;

// One money column of the report.
struct ReportColumn {
  int position = 0;        // print column of the amount
  bool narrow = false;     // 7 wide: "%7.2f", "%7.2f%%", rules of 7 characters
  // Format of amounts, averages and detail values; nullptr gives "%9.2f"
  // ("%7.2f" when narrow).  A format that prints a "%" sign (pnmerch's
  // margin) is written out in full, e.g. "%8.2f%%".
  const char* format = nullptr;
  // Printed on the totals lines of the subtotals and the grand total
  // (pnmerch's margin column appears on the average lines only).
  bool in_totals_line = true;
  // On the location and grand average lines, printed only when the sum
  // rounded to cents is not zero (rather than when the sum is not zero).
  bool average_needs_rounded_sum = false;
  // Proportions: bit k set means the sum of column k is part of this
  // column's base; 0 means the column shows no proportion.
  uint32_t proportion_base = 0;
  // The column's heading in the CSV rows, as the head lines print it.
  const char* heading = nullptr;
};

// A rule span that is not a money column (vestrasales' comments column):
// printed with the separators, dashes or equal signs of its width.
struct ExtraRule {
  int position = 0;
  int width = 0;
};

enum class GroupCompare {
  kIgnoreCase,  // first 16 characters, a-z taken as A-Z, up to a zero byte
  kExact,       // first 16 characters exactly, up to a zero byte
};

// What follows "For Location %d: " on line 2 of the page header.
enum class LocationLine {
  kName,      // loc_name
  kAddress1,  // loc_address1
};

// What follows "Grand Total: " at the end of the location totals block.
enum class GrandTotalForm {
  kCalls,   // "(%4d Calls-%6.2f%%) $ %10.2f %6.2f%%"
  kAmount,  // "%10.2f  %6.2f%%"
};

// What the report body's scan tells the run sequence when it returns.
enum ScanResult : int {
  kScanEnded = 0,    // the scan ended (end of file, error, end of location)
  kScanStopped = 1,  // the operator stopped the run at a trace message:
                     // quiet close-down, exit status 0, nothing more printed
};

// What the A/R gathering before the body tells the run sequence.
enum GatherResult : int {
  kGatherReady = 0,    // the body can run
  kGatherStopped = 1,  // the operator stopped it: quiet close-down, exit status 0
  kGatherFailed = 2,   // it failed (the operator has seen why): close-down, exit status 1
};

struct ReportProfile {
  // ---- Program constants --------------------------------------------------
  const char* version = "6.0";
  const char* column_file = nullptr;     // e.g. "SALES.DAT"
  int definition_lines = 0;              // definition lines it must hold
  const char* histogram_file = nullptr;  // e.g. "SALES.HST"
  bool asks_ar_scan = false;             // the A/R question and gathering
  const char* ready_message = nullptr;   // row 23 before the body, or none
  bool asks_detail = true;               // detail-or-summary question
  const char* histogram_title = nullptr;
  const ProgramStyle* style = nullptr;   // framework behaviours to bind

  // ---- Page geometry and texts --------------------------------------------
  int page_width = 154;
  int page_no_column = 146;
  // When set, "page: %2d" ends just before page_no_column: it starts at
  // page_no_column minus the length of the page text.
  bool page_no_right_aligned = false;
  int last_body_line = 55;
  int heading_last_line = 55;        // tested by the group and location headings
  int firm_name_width = 39;          // characters of the firm name used
  bool ar_line_in_header = false;    // "Including A/R detail" line
  LocationLine location_line = LocationLine::kName;
  // Column head lines, the "+===" rule line last.
  std::vector<std::string> head_lines;
  // Title of a month, quarter or year period: "%s" period name, "%d" full
  // year.  Title of a range: "%s" start and "%s" end as date texts.
  const char* period_title = nullptr;
  const char* range_title = nullptr;

  // ---- Columns and totals -------------------------------------------------
  std::vector<ReportColumn> columns;   // the program's N columns
  std::vector<ExtraRule> extra_rules;
  GroupCompare group_compare = GroupCompare::kIgnoreCase;
  bool group_average_line = true;      // "    Average" in the group subtotal
  int proportion_gate = 0;             // proportions only when this sum != 0
  int total_column = 0;                // feeds location_totals and the grand total line
  GrandTotalForm grand_total_form = GrandTotalForm::kCalls;

  // ---- CSV rows -----------------------------------------------------------
  // Headings of the text fields that the detail lines print beyond name,
  // account number, date and director, in the order the body gives them.
  std::vector<std::string> csv_text_headings;

  // ---- Hooks of the program's body ----------------------------------------
  // The record scan (required).  Returns a ScanResult.
  std::function<int()> scan;
  // Gathering of the A/R transactions before the body, when the operator
  // asked for them; a GatherResult.
  std::function<int()> gather_ar;
  // Close-down of the quiet and normal ends (selection abandoned, gathering
  // failed, scan stopped, report finished).  It replaces close_files: it
  // must close the data files itself.  Not run after a print abort.
  std::function<void()> close_down;
  // Called just before a group subtotal (at a break and at the end), before
  // a location subtotal (with its location) and before the grand total.
  std::function<void()> before_group_subtotal;
  std::function<void(int location)> before_location_subtotal;
  std::function<void()> before_grand_total;

  int column_count() const { return static_cast<int>(columns.size()); }
};

// The profile of the run in progress; there must be one (a run holds its
// profile, which must outlive it).
const ReportProfile& active_profile();

}  // namespace zt
