/*
 * Splits the stream of sales into groups and locations and prints the subtotal, average and
 * proportion lines where one ends. enter_sale_group compares a sale with the last node of the
 * list, prints the totals of whatever ended and appends a node; add_sale then adds the amounts to
 * that last node. count_call has to come after the group is entered, because closing a group
 * resets its call count. Nodes are kept until the end, since location and grand totals are summed
 * from them. The functions share the current run's GroupState and the print position line_no(),
 * and finish_report_totals prints whatever is still open.
 */
#include "engine/groups.h"

#include <cstring>
#include <new>
#include <vector>
#include <string>

#include "console/screen.h"
#include "data/company.h"
#include "data/layout.h"
#include "engine/page.h"
#include "engine/report_run.h"
#include "engine/report_csv.h"
#include "engine/selection.h"
#include "engine/statistics.h"
#include "print/printer.h"
#include "util/text.h"

namespace zt {

GroupState& group_state() { return current_run().groups; }

// Points into the vector, as group_tail does: the next open_group may move the nodes and leave the
// pointer dangling.
GroupNode* group_head() {
  std::vector<GroupNode>& g = group_state().groups;
  return g.empty() ? nullptr : &g.front();
}

GroupNode* group_tail() {
  std::vector<GroupNode>& g = group_state().groups;
  return g.empty() ? nullptr : &g.back();
}

namespace {

GroupState& state() { return group_state(); }

constexpr size_t kNameWidth = sizeof(GroupNode::name);

// Column sums and counts of a location or of the whole report.
struct Accumulator {
  double sum[kMaxColumns];
  // Counts the amounts that did not round to zero, not the calls; this is the divisor of the
  // averages.
  int16_t count[kMaxColumns];
};

// The location's slot in the per-location tables, or -1 when the location
// lies outside 1..location_count.
int location_slot(int location) {
  int limit = location_count < kMaxLocations ? location_count : kMaxLocations;
  return location >= 1 && location <= limit ? location - 1 : -1;
}

// A name ends at its first zero byte or at the width of the node's field, so a sale's string and a
// stored field give the same length for the same name.
size_t name_length(std::string_view name) {
  size_t n = 0;
  while (n < name.size() && n < kNameWidth && name[n] != '\0') ++n;
  return n;
}

char fold(char c, GroupCompare how) {
  // Only the ASCII letters a to z are folded; other bytes are compared as they are.
  if (how == GroupCompare::kIgnoreCase && c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c;
}

// Accumulates every node of the location (0: all nodes).
Accumulator accumulate(int location) {
  Accumulator acc{};
  int n = active_profile().column_count();
  for (const GroupNode& g : group_state().groups) {
    // Nodes are matched by number wherever they stand, so a location that comes back later in the
    // report has its earlier groups included again.
    if (location != 0 && g.location != location) continue;
    for (int k = 0; k < n; ++k) {
      acc.sum[k] += g.sum[k];
      acc.count[k] = static_cast<int16_t>(acc.count[k] + g.count[k]);
    }
  }
  return acc;
}

// The totals line of a subtotal: every column whose sum is not zero.
void print_sums(const double* sum, bool rounded) {
  const ReportProfile& p = active_profile();
  for (int k = 0; k < p.column_count(); ++k) {
    if (!p.columns[k].in_totals_line) continue;
    // Sums of binary fractions can leave a tiny remainder: 0.1 + 0.2 - 0.3 is not exactly 0.
    // Rounded to two places it is 0 and the column stays blank; without rounding the raw sum
    // decides.
    double v = rounded ? round_to(sum[k], 2) : sum[k];
    if (v != 0) print_column_value(line_no(), k, v);
  }
}

// The average line: sum / count where both are not zero.
void print_averages(const double* sum, const int16_t* count, bool location_rule) {
  const ReportProfile& p = active_profile();
  for (int k = 0; k < p.column_count(); ++k) {
    // Amounts of 10, 0 and 20 give a sum of 30 and a count of 2, so the average is 15. The test on
    // the count also prevents a division by zero.
    if (sum[k] == 0 || count[k] == 0) continue;
    // Applied on the location and grand total lines, not on the group average.
    if (location_rule && p.columns[k].average_needs_rounded_sum && round_to(sum[k], 2) == 0)
      continue;
    print_column_value(line_no(), k, sum[k] / count[k]);
  }
}

void print_proportions(const Accumulator& acc) {
  const ReportProfile& p = active_profile();
  int n = p.column_count();
  // The gate column decides about the whole line: when its index is out of range or its sum is 0,
  // no proportion is printed.
  if (p.proportion_gate < 0 || p.proportion_gate >= n || acc.sum[p.proportion_gate] == 0) return;
  for (int k = 0; k < n; ++k) {
    const ReportColumn& c = p.columns[k];
    if (c.proportion_base == 0 || acc.sum[k] == 0) continue;
    double base = 0;
    // Bit b of proportion_base adds column b to the base. With bits 1 and 2 set, sums of 30 and 50
    // there and 20 in this column, the result is 20 / 80 * 100 = 25 per cent.
    for (int b = 0; b < n; ++b)
      if (c.proportion_base & (uint32_t{1} << b)) base += acc.sum[b];
    if (base == 0) continue;
    print_column_percent(line_no(), k, acc.sum[k] / base * 100);
  }
}

// Labels and CSV kinds of the three totals lines of a location or of the
// whole report.
struct TotalLines {
  const char* label;
  const char* average;
  const char* proportions;
  // In the order total, average, proportions; print_total_lines picks them by index.
  CsvKind kinds[3];
};
constexpr TotalLines kLocationLines = {
    "    Location Subtotal", "    Average", "    Proportions",
    {CsvKind::kLocationSubtotal, CsvKind::kLocationAverage, CsvKind::kLocationProportions}};
constexpr TotalLines kGrandLines = {
    "         Grand Total", "         Average", "         Proportions",
    {CsvKind::kGrandTotal, CsvKind::kGrandAverage, CsvKind::kGrandProportions}};

// Totals, averages and proportions lines of a location (0: the whole
// report).
void print_total_lines(const TotalLines& lines, int location, const Accumulator& acc) {
  // Each printed line has its own CSV row, begun before the values and ended after them. line_no()
  // is left on the proportions line, so the caller has to move on.
  print_at_text(line_no(), 0, lines.label);
  csv_begin_totals_row(lines.kinds[0], location, {}, -1);
  print_sums(acc.sum, false);
  csv_end_row();
  ++line_no();
  print_at_text(line_no(), 0, lines.average);
  csv_begin_totals_row(lines.kinds[1], location, {}, -1);
  print_averages(acc.sum, acc.count, true);
  csv_end_row();
  ++line_no();
  print_at_text(line_no(), 0, lines.proportions);
  csv_begin_totals_row(lines.kinds[2], location, {}, -1);
  print_proportions(acc);
  csv_end_row();
}

double total_of(const Accumulator& acc) {
  const ReportProfile& p = active_profile();
  int t = p.total_column;
  // 0 when the profile names no valid total column; the locations then also have totals of 0 and
  // are left out of the closing list.
  return t >= 0 && t < p.column_count() ? acc.sum[t] : 0;
}

void print_location_totals_block(double grand_total) {
  const ReportProfile& p = active_profile();
  line_no() += 2;
  print_at_text(line_no(), 0, "         Location totals:");
  ++line_no();
  int limit = location_count < kMaxLocations ? location_count : kMaxLocations;
  for (int k = 1; k <= limit; ++k) {
    // A location with a total of 0 gets no line even if it had calls, so the shares listed need
    // not add up to 100.
    if (state().location_totals[k - 1] == 0) continue;
    // The lookup takes the zero-based slot negated, so location 1 is asked for as 0. The name is
    // read from company_area() straight after a successful lookup.
    std::string name = get_location(-(k - 1)) == 0
                           ? get_text(company_area(), location_rec::loc_name)
                           : std::string("LOCATION NOT FOUND");
    // Share first, then per cent, as for the amounts: the order decides
    // the last printed digit of shares such as 23 of 160.
    double calls_pct =
        state().total_calls != 0 ? static_cast<double>(state().calls_by_location[k - 1]) / state().total_calls * 100 : 0;
    double amount_pct = grand_total != 0 ? state().location_totals[k - 1] / grand_total * 100 : 0;
    ++line_no();
    print_at_text(line_no(), 0,
                  strprintf("           Location: %-40.40s -- Total Sales: (%4d Calls-%6.2f%%) $ "
                            "%10.2f %6.2f%%",
                            name.c_str(), state().calls_by_location[k - 1], calls_pct,
                            state().location_totals[k - 1], amount_pct)
                      .c_str());
    csv_location_total(k, name, state().calls_by_location[k - 1], calls_pct, state().location_totals[k - 1], amount_pct);
  }
  line_no() += 2;
  std::string figures =
      p.grand_total_form == GrandTotalForm::kCalls
          ? strprintf("(%4d Calls-%6.2f%%) $ %10.2f %6.2f%%", state().total_calls, 100.0, grand_total, 100.0)
          : strprintf("%10.2f  %6.2f%%", grand_total, 100.0);
  print_at_text(line_no(), 65, ("Grand Total: " + figures).c_str());
  // Location 0 with an empty name marks the row of the grand total.
  csv_location_total(0, {}, state().total_calls, 100.0, grand_total, 100.0);
}

bool open_or_say(int location, std::string_view group) {
  if (open_group(location, group)) return true;
  show_error("Can't allocate memory for group");
  return false;
}

void close_group() {
  const ReportProfile& p = active_profile();
  // The profile's hook runs first, while the group is still the last node and its subtotal is not
  // yet printed.
  if (p.before_group_subtotal) p.before_group_subtotal();
  print_group_subtotal();
  // Keeps finish_report_totals from printing the same subtotal again if no call follows.
  state().group_closed = 1;
}

void close_location(int location) {
  const ReportProfile& p = active_profile();
  if (p.before_location_subtotal) p.before_location_subtotal(location);
  print_location_subtotal(location);
  state().location_closed = 1;
}

}  // namespace

// Returns nullptr when the list is at its capacity or memory runs out; the list is then unchanged.
GroupNode* open_group(int location, std::string_view name) {
  std::vector<GroupNode>& groups = state().groups;
  if (groups.size() >= state().capacity) return nullptr;
  try {
    groups.push_back(GroupNode{});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  GroupNode* node = &groups.back();
  node->location = static_cast<int16_t>(location);
  // The node starts zero-filled, so a short name is padded with zero bytes and a long one is cut.
  // A name that fills the field has no end mark, which is why readers pass kNameWidth along with
  // it.
  std::memcpy(node->name, name.data(), name.size() < kNameWidth ? name.size() : kNameWidth);
  return node;
}

bool same_group(std::string_view a, std::string_view b) {
  GroupCompare how = active_profile().group_compare;
  // Both lengths stop at the field width, so a sale whose name was cut when stored still matches
  // its node. Otherwise every sale of such a group would open a new one.
  size_t la = name_length(a), lb = name_length(b);
  if (la != lb) return false;
  for (size_t i = 0; i < la; ++i)
    if (fold(a[i], how) != fold(b[i], how)) return false;
  return true;
}

// Returns 0 once the last node is the sale's group, or -1 after the message when no node could be
// added.
int enter_sale_group(int location, std::string_view group) {
  if (!group_tail()) {
    if (!open_or_say(location, group)) return -1;
    print_page_header();
    print_location_heading();
    print_group_heading();
    return 0;
  }
  if (location != group_tail()->location) {
    // Saved before the new node is opened, because group_tail() then refers to the new location.
    int old_location = group_tail()->location;
    // The group ends with its location even when the next sale has the same group name. Both
    // closings come before open_or_say, as the group subtotal is printed from the last node.
    close_group();
    close_location(old_location);
    if (!open_or_say(location, group)) return -1;
    print_location_heading();
    print_group_heading();
    return 0;
  }
  if (!same_group(group, std::string_view(group_tail()->name, kNameWidth))) {
    close_group();
    if (!open_or_say(location, group)) return -1;
    print_group_heading();
  }
  return 0;
}

// amounts must hold one value for each column of the active profile. Without an open group the
// sale is ignored.
void add_sale(const double* amounts) {
  if (!group_tail()) return;
  int n = active_profile().column_count();
  for (int k = 0; k < n; ++k) {
    // Each amount is rounded before it is added, so the sums agree with amounts shown to two
    // places. An amount of 0.004 becomes 0 and is neither added nor counted.
    double r = round_to(amounts[k], 2);
    group_tail()->sum[k] += r;
    if (r != 0) ++group_tail()->count[k];
  }
}

void count_call(int location) {
  int slot = location_slot(location);
  if (slot >= 0) ++state().calls_by_location[slot];
  // A call whose location has no slot still counts here and in its group, though no location line
  // will show it.
  ++state().total_calls;
  ++state().group_calls;
  // A new call means there is again something to subtotal, so both closed marks are withdrawn.
  state().group_closed = 0;
  state().location_closed = 0;
}

void print_group_subtotal() {
  const ReportProfile& p = active_profile();
  print_separator(line_no(), false);
  ++line_no();
  print_at_text(line_no(), 0,
                strprintf("    Group Subtotal (%3d %s)", state().group_calls,
                          state().group_calls > 1 ? "Calls" : "Call")
                    .c_str());
  // Without an open group the CSV rows carry location 0 and an empty name, and the value columns
  // stay blank.
  const int location = group_tail() ? group_tail()->location : 0;
  const std::string_view group = group_tail() ? std::string_view(group_tail()->name, kNameWidth) : std::string_view();
  csv_begin_totals_row(CsvKind::kGroupSubtotal, location, group, state().group_calls);
  if (group_tail()) print_sums(group_tail()->sum, true);
  csv_end_row();
  if (p.group_average_line) {
    ++line_no();
    print_at_text(line_no(), 0, "    Average");
    csv_begin_totals_row(CsvKind::kGroupAverage, location, group, -1);
    if (group_tail()) print_averages(group_tail()->sum, group_tail()->count, false);
    csv_end_row();
  }
  // Reset only after the label and the CSV row have used the number; the next group starts
  // counting from 0.
  state().group_calls = 0;
  line_no() += 2;
}

void print_location_subtotal(int location) {
  const ReportProfile& p = active_profile();
  if (line_no() + 4 > p.last_body_line) {
    print_page_header();
    print_location_heading();
  }
  print_separator(line_no(), true);
  ++line_no();
  Accumulator acc = accumulate(location);
  print_total_lines(kLocationLines, location, acc);
  line_no() += 2;
  int slot = location_slot(location);
  // Assigned, not added: the accumulated sum already includes earlier stretches of the same
  // location, which adding would count twice.
  if (slot >= 0) state().location_totals[slot] = total_of(acc);
}

void print_grand_total() {
  const ReportProfile& p = active_profile();
  if (line_no() + 5 > p.last_body_line) {
    print_page_header();
  } else {
    // Needed only when the totals follow other lines on the same page; after a page header it is
    // left out.
    print_separator(line_no(), true);
  }
  ++line_no();
  Accumulator acc = accumulate(0);
  print_total_lines(kGrandLines, 0, acc);
  ++line_no();
  if (line_no() + 10 > p.last_body_line) print_page_header();
  // The list by location appears only when the selection's location is 0, and takes the grand
  // total as the base of its percentages.
  if (report_selection().location == 0) print_location_totals_block(total_of(acc));
}

void finish_report_totals() {
  const ReportProfile& p = active_profile();
  // With no group opened there is nothing to total, so neither the totals nor the statistics
  // question appears.
  if (!group_tail()) return;
  // The hooks run whether or not the subtotal was already printed; only the printing depends on
  // the closed marks.
  if (p.before_group_subtotal) p.before_group_subtotal();
  if (!state().group_closed) print_group_subtotal();
  // The last node belongs to the location still open, since nodes are appended in the order of the
  // sales.
  int location = group_tail()->location;
  if (p.before_location_subtotal) p.before_location_subtotal(location);
  if (!state().location_closed) print_location_subtotal(location);
  if (p.before_grand_total) p.before_grand_total();
  print_grand_total();
  ask_statistics(p.histogram_title);
}

}  // namespace zt
