// The list of groups of a report with their column sums and counts, the
// call counters, the break rules applied to every sale, and the group,
// location and grand totals.
//
// Every amount is rounded to cents (round_to) before it enters a sum.  The
// per-location tables hold locations 1 to 25; a sale whose location lies
// outside 1..location_count is not counted in them.  The state belongs to
// the run in progress (engine/report_run.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "data/company.h"  // kMaxLocations
#include "engine/profile.h"

namespace zt {

// One group of the report, kept until the end of the run.
struct GroupNode {
  int16_t location;            // 1-based location number
  char name[16];               // not terminated when 16 characters long
  double sum[kMaxColumns];     // per column: sum of rounded amounts
  int16_t count[kMaxColumns];  // per column: sales with a nonzero amount
};

// Most groups a run may hold (their calls are counted in 16 bits).
inline constexpr size_t kMaxGroups = 32767;

// The groups of a run with their call counters and totals.
struct GroupState {
  std::vector<GroupNode> groups;  // in the order met; the last is the current
  size_t capacity = kMaxGroups;   // open_group fails beyond it
  int16_t group_calls = 0;                        // since the last group subtotal
  int16_t calls_by_location[kMaxLocations] = {};  // index location - 1
  int16_t total_calls = 0;
  double location_totals[kMaxLocations] = {};     // stored by the location subtotal
  // Set when a subtotal was printed at a break; cleared by count_call.
  int group_closed = 0;
  int location_closed = 0;
};

// The run's groups (engine/report_run.h).
GroupState& group_state();
// The first group met and the current (last) group; nullptr before the
// first.  A pointer stays good until the next open_group.
GroupNode* group_head();
GroupNode* group_tail();

// Appends a zero-filled node for the group and makes it group_tail.  The
// name is taken up to 16 characters.  nullptr when the run holds as many
// groups as it may, or no memory is left.
GroupNode* open_group(int location, std::string_view name);

// True when two group names (16-character fields, up to a zero byte) are
// the same group under the active profile's comparison.
bool same_group(std::string_view a, std::string_view b);

// The group and location break rules for a sale about to be read, with the
// headings and the subtotals (and the profile's hooks before them):
//   no group yet     -> open_group, page header, location heading, group heading;
//   other location   -> group subtotal, location subtotal, open_group,
//                       location heading, group heading;
//   other group name -> group subtotal, open_group, group heading.
// Returns 0, or -1 after "Can't allocate memory for group" was shown (the
// caller ends its scan).
[[nodiscard]] int enter_sale_group(int location, std::string_view group);

// Adds one sale's amounts (the profile's N columns) to group_tail: each
// rounded to cents into its sum, its count raised when the rounded amount
// is not zero.  Does nothing when there is no group.
void add_sale(const double* amounts);

// Counts the sale as a call: calls_by_location (when the location lies in
// 1..location_count), total_calls and group_calls rise by 1; both break
// flags are cleared.
void count_call(int location);

// The totals, printed from line_no through the positioned printing.
void print_group_subtotal();
void print_location_subtotal(int location);
// Grand total, and the location totals block when all locations were
// selected.  The statistics question is not part of it.
void print_grand_total();

// End of the report when at least one group exists: the closing group and
// location subtotals unless printed at the last break (with the profile's
// hooks before them), the grand total and the statistics question.
void finish_report_totals();

}  // namespace zt
