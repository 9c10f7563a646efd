// The report body shared by the three at-need summary reports: the scan of
// the case headers by key 1 (location, group, case date) over the period,
// and the A/R sections that print the sort file's transactions under their
// cases and in "From A/R records..." sections before the subtotals.
//
// What differs between the reports (their amounts, their lines, their trace
// texts) comes in through an AtneedBody; whether lines are printed at all
// follows the selection's detail flag (vestrasales always prints them).
#pragma once

#include <cstdint>
#include <string>

#include "data/layout.h"
#include "engine/profile.h"

namespace zt {

// The work record: the amounts of the line in hand.
struct WorkRecord {
  double amount[kMaxColumns];
};

struct AtneedBody {
  // Trace text of a listed case (the header in the "/zt1" buffer).
  std::string (*listed_trace)(const uint8_t* header);
  // Fills the work record from the current case (header and detail in
  // their buffers).
  void (*case_amounts)(WorkRecord* work);
  // Prints the case line on line_no (detail mode only is the caller's
  // test); the caller adds the amounts and advances the line.
  void (*print_case_line)(const uint8_t* header, const uint8_t* detail, const WorkRecord& work);
  // Prints one sort record's transaction on line_no (nothing in summary
  // mode), adds it to the current group and deletes it from the sort file.
  // 1 when the transaction feeds some column, 0 when it was deleted
  // without a line.
  int (*print_ar_transaction)(const uint8_t* sort_rec);
};

// The record scan over the selection; returns a ScanResult.
[[nodiscard]] int scan_atneed_cases(const AtneedBody& body);

// The A/R sections, as the profile's hooks call them: before a group
// subtotal (the current group's leftovers), before a location subtotal
// (the location's leftovers, under groups of their own) and before the
// grand total (the transactions of locations that had no listed case).
// Nothing happens unless the operator asked for the A/R transactions.
void ar_group_leftovers(const AtneedBody& body);
void ar_location_leftovers(const AtneedBody& body, int location);
void ar_other_locations(const AtneedBody& body);

// Opens the CSV row of the sort record's transaction (its name, account
// number and date) as an A/R detail line of the current group.
void begin_ar_csv_row(const uint8_t* sort_rec);

// Deletes the current sort record; a failure is shown and the report goes
// on.
void delete_sort_record();

// Fills the profile's body hooks (scan, A/R gathering, the A/R sections and
// the close-down) with the body, which must outlive the profile's use.
void add_atneed_hooks(ReportProfile* profile, const AtneedBody* body);

// The shared steps of the amounts of a case, on the detail record:
// service and cash advance lines (every non-empty amount into each column
// its account feeds, and into the histograms) and credit lines (taken off
// the columns; with the location's credits_as_allowances flag clear only
// accounts 4900 to 4999 take part).
void add_amount_lines(WorkRecord* work, const uint8_t* detail, TableField table);
void add_credit_lines(WorkRecord* work, const uint8_t* detail);

// Calls fn(gl_account, value, entry) for every entry of the table whose
// value (amount; for merchandise entries the sale) is not zero, of either
// sign.
template <typename Fn>
void for_each_line(const uint8_t* detail, TableField table, bool merchandise, Fn fn) {
  for (uint32_t i = 0; i < table.count; ++i) {
    const uint8_t* e = detail + table.entry(i);
    float value = get_f32(e, merchandise ? line_entry::sale : line_entry::amount);
    if (value == 0.0f) continue;
    fn(get_i16(e, line_entry::gl_account), static_cast<double>(value), e);
  }
}

}  // namespace zt
