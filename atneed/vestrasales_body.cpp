/*
 * Turns one case or one A/R transaction into amounts per column, prints its line and fills the
 * matching CSV row. Amounts reach columns through the account mapping, except merchandise costs,
 * which follow their sale, and taxes, which go to fixed columns. Case amounts are collected in a
 * WorkRecord first and printed from it by a separate function, while an A/R record is mapped,
 * printed, added to the totals and deleted in one call. The hooks are gathered in one static body
 * and attached to a copy of the base profile.
 */
#include "atneed/vestrasales_body.h"

#include <string>

#include "atneed/vestrasales_profile.h"
#include "data/file_table.h"
#include "engine/definitions.h"
#include "engine/groups.h"
#include "engine/page.h"
#include "engine/report_csv.h"
#include "engine/statistics.h"
#include "util/dates.h"
#include "util/text.h"

namespace zt {

namespace {

// These two are column indexes, so they must follow the column order set in the profile; the
// positions below are print positions on the line.
inline constexpr int kSalesTotal = 0;
inline constexpr int kTax = 1;
inline constexpr int kCommentsPosition = 218;
// With name and account at their full 9 characters, each after a blank, the case line's date also
// starts here: 10 + 10 + 1 = 21.
inline constexpr int kArDatePosition = 21;
inline constexpr int kArDescriptionPosition = 88;

// Sale columns whose merchandise cost goes into the column beside them.
bool sale_with_cost(int k) { return k == 2 || k == 6 || k == 8 || k == 10 || k == 12 || k == 14; }
// Each entry is a sale_with_cost column plus one; the two lists must be changed together.
bool cost_column(int k) { return k == 3 || k == 7 || k == 9 || k == 11 || k == 13 || k == 15; }

// A line's account may feed several columns; a negative entry ends the list. A sale of 2400 with
// cost 900, mapped to columns 0 and 2, adds 2400 to both and 900 to column 3. A cost column named
// by the mapping itself is skipped, so costs arrive only through their sale column and the sale is
// never booked as a cost. The histogram gets the sale once per line, however many columns it fed,
// even none.
void add_merchandise_lines(WorkRecord* work, const uint8_t* detail) {
  for_each_line(detail, case_detail::merchandise_lines, true, [work](int account, double sale, const uint8_t* e) {
    AccountColumns fed = map_account(account);
    for (int i = 0; fed.list[i] >= 0; ++i) {
      int k = fed.list[i];
      if (sale_with_cost(k)) {
        work->amount[k] += sale;
        work->amount[k + 1] += static_cast<double>(get_f32(e, line_entry::cost));
      } else if (!cost_column(k)) {
        work->amount[k] += sale;
      }
    }
    hist_add(account, sale);
  });
}

std::string listed_trace(const uint8_t* h) {
  return strprintf("name: %.30s-%d group: '%.16s' date: %s", get_text(h, case_header::name).c_str(),
                   get_i16(h, case_header::location), get_text(h, case_header::group).c_str(),
                   format_date(get_date(h, case_header::case_date)).c_str());
}

// Text fields of the CSV rows (the profile's csv_text_headings).
enum CsvText { kCsvServiceType, kCsvS, kCsvD, kCsvComments, kCsvDescription };

// Name, account, month/day, service type, the S column (P, S or A), the D
// column (C, I, S or nothing) and the director's initials.
std::string case_identity(const uint8_t* h, const uint8_t* detail) {
  std::string service = get_text(h, case_header::service_type);
  bool service_s = !service.empty() && service[0] == 'S';
  // The marker wins over the service type: a case with both a nonzero marker and a type starting
  // with S shows P.
  char s_column = get_byte(h, case_header::p_marker) != 0 ? 'P' : service_s ? 'S' : 'A';
  // The code may be stored as a digit or as its plain value; both mean the
  // same code.
  const char d_code = get_raw(detail, case_detail::d_code)[0];
  const bool code_2 = d_code == 2 || d_code == '2';
  const bool code_1 = d_code == 1 || d_code == '1';
  const char* d_column = code_2 ? " C" : code_1 ? " I" : service_s ? " S" : "";
  csv_text_value(kCsvServiceType, service.substr(0, 2));
  csv_text_value(kCsvS, std::string(1, s_column));
  // The printed form carries a leading blank, which the CSV value drops; the test keeps the empty
  // string from being stepped past its end.
  csv_text_value(kCsvD, *d_column ? d_column + 1 : "");
  return strprintf(" %.9s", get_text(h, case_header::name).c_str()) +
         strprintf(" %.9s", get_text(h, case_header::account_number).c_str()) +
         strprintf(" %.5s", format_date(get_date(h, case_header::case_date)).c_str()) +
         strprintf(" %2.2s", service.c_str()) + strprintf(" %c", s_column) + d_column +
         strprintf(" %.3s", get_text(h, case_header::director).c_str());
}

void print_case_line(const uint8_t* h, const uint8_t* detail, const WorkRecord& work) {
  print_at_text(line_no(), 0, case_identity(h, detail).c_str());
  print_detail_amounts(line_no(), work.amount);
  const std::string comments = get_text(detail, case_detail::comments).substr(0, 14);
  print_at_text(line_no(), kCommentsPosition, strprintf(" %-14.14s", comments.c_str()).c_str());
  csv_text_value(kCsvComments, comments);
}

}  // namespace

// Expects both record buffers to hold the same case, since lines come from one and taxes from the
// other. The histogram is closed only after the account lines have been added; taxes do not enter
// it here.
void vestrasales_case_amounts(WorkRecord* work) {
  *work = WorkRecord{};
  const uint8_t* detail = _file[kFileZt2]->rec_buf;
  const uint8_t* header = _file[kFileZt1]->rec_buf;
  add_amount_lines(work, detail, case_detail::service_lines);
  add_merchandise_lines(work, detail);
  add_amount_lines(work, detail, case_detail::cash_advance_lines);
  add_credit_lines(work, detail);
  for (F64Field tax : {case_header::tax1_amount, case_header::tax2_amount}) {
    double amount = get_f64(header, tax);
    if (amount == 0) continue;
    // Each tax is rounded before adding, so 1.004 and 1.004 give 2.00, not the 2.01 of the rounded
    // sum. Both columns get the same value, which keeps Tax a part of Sales Total.
    work->amount[kTax] += round_to(amount, 2);
    work->amount[kSalesTotal] += round_to(amount, 2);
  }
  hist_close();
}

// Returns 1 when a line was printed and 0 when the account feeds no column; the sort record is
// deleted either way. Unlike merchandise, the amount goes to every mapped column as it is,
// including a cost column, and no cost is paired with it.
int vestrasales_print_ar_transaction(const uint8_t* rec) {
  AccountColumns fed = map_account(get_i16(rec, ar_sort::gl_account));
  if (fed.list[0] < 0) {
    delete_sort_record();
    return 0;
  }
  begin_ar_csv_row(rec);
  print_at_text(line_no(), kArDatePosition,
                format_date(get_date(rec, ar_sort::transaction_date)).substr(0, 5).c_str());
  const std::string description = get_text(rec, ar_sort::description).substr(0, 13);
  print_at_text(line_no(), kArDescriptionPosition, description.c_str());
  csv_text_value(kCsvDescription, description);
  // The stored value is a float: 19.99 reads as about 19.98999977 and is brought back to cents
  // before it is summed.
  const double amount = round_to(get_f32(rec, ar_sort::amount), 2);
  WorkRecord work{};
  for (int i = 0; fed.list[i] >= 0; ++i) work.amount[fed.list[i]] += amount;
  for (int k = 0; k < kMaxColumns; ++k) {
    if (round_to(work.amount[k], 2) == 0) continue;
    print_column_value(line_no(), k, amount);
    // The line shows the transaction's amount; the row carries what the
    // column adds to the totals, which is more when VESTRA.DAT lists the
    // account twice for the column, so that the rows still add up.
    csv_column_value(k, work.amount[k]);
  }
  csv_end_row();
  add_sale(work.amount);
  delete_sort_record();
  return 1;
}

// The hooks are given by position, so their order must match the members of AtneedBody. The object
// is static because the profile is handed its address.
const AtneedBody& vestrasales_body() {
  static const AtneedBody body{listed_trace, vestrasales_case_amounts, print_case_line,
                               vestrasales_print_ar_transaction};
  return body;
}

// The hooks go onto a copy, so the base profile stays without them.
const ReportProfile& vestrasales_report_profile() {
  static const ReportProfile profile = [] {
    ReportProfile p = vestrasales_profile();
    add_atneed_hooks(&p, &vestrasales_body());
    return p;
  }();
  return profile;
}

}  // namespace zt
