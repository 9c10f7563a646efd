/*
 * Supplies the amounts, lines and trace text with which the shared at-need scan produces both the
 * cash advance and the service income report. For a listed case the scan has the amounts computed
 * first, then prints the line from them in detail mode and adds them to the group. An A/R record
 * instead goes through one function that maps, prints, adds and deletes it.
 */
#include "atneed/cash_service_body.h"

#include <string>

#include "atneed/cash_service_profile.h"
#include "data/file_table.h"
#include "engine/definitions.h"
#include "engine/groups.h"
#include "engine/page.h"
#include "engine/report_csv.h"
#include "engine/selection.h"
#include "engine/statistics.h"
#include "util/dates.h"
#include "util/text.h"

namespace zt {

namespace {

// Follows the account number and name, a blank and up to nine characters each (columns 0 to 19),
// and one more blank, so the date lines up with that of a case line.
inline constexpr int kArDatePosition = 21;

bool detail_lines() { return report_selection().detail != 0; }

// Takes the sale value of each entry, not its amount. An account whose list is {0, 2, -1} adds a
// sale of 50 to both columns.
void add_merchandise_sales(WorkRecord* work, const uint8_t* detail) {
  for_each_line(detail, case_detail::merchandise_lines, true, [work](int account, double sale, const uint8_t*) {
    AccountColumns fed = map_account(account);
    for (int i = 0; fed.list[i] >= 0; ++i) work->amount[fed.list[i]] += sale;
    hist_add(account, sale);
  });
}

std::string listed_trace(const uint8_t* h) {
  PackedDate date = get_date(h, case_header::case_date);
  return strprintf("name: %s-%d group: '%.16s' date: %s %ld", trim_right(get_text(h, case_header::name)).c_str(),
                   get_i16(h, case_header::location), get_text(h, case_header::group).c_str(),
                   format_date(date).c_str(), static_cast<long>(day_number(date)));
}

void print_case_line(const uint8_t* h, const uint8_t*, const WorkRecord& work) {
  std::string identity = strprintf(" %.9s", get_text(h, case_header::account_number).c_str()) +
                         strprintf(" %.9s", get_text(h, case_header::name).c_str()) +
                         strprintf(" %.5s", format_date(get_date(h, case_header::case_date)).c_str()) +
                         strprintf(" %.3s", get_text(h, case_header::director).c_str());
  print_at_text(line_no(), 0, identity.c_str());
  print_detail_amounts(line_no(), work.amount);
}

}  // namespace

void cash_service_case_amounts(WorkRecord* work) {
  *work = WorkRecord{};
  const uint8_t* detail = _file[kFileZt2]->rec_buf;
  add_amount_lines(work, detail, case_detail::service_lines);
  add_merchandise_sales(work, detail);
  add_amount_lines(work, detail, case_detail::cash_advance_lines);
  add_credit_lines(work, detail);
  // Comes once per case, after the lines of all four tables have reached hist_add.
  hist_close();
}

int cash_service_print_ar_transaction(const uint8_t* rec) {
  AccountColumns fed = map_account(get_i16(rec, ar_sort::gl_account));
  // An account that feeds no column is deleted too, or the leftover sections would meet it again;
  // 0 keeps the caller from advancing the line.
  if (fed.list[0] < 0) {
    delete_sort_record();
    return 0;
  }
  // Rounding takes off the float's error: 19.99 is stored as about 19.9899998.
  const double amount = round_to(get_f32(rec, ar_sort::amount), 2);
  WorkRecord work{};
  for (int i = 0; fed.list[i] >= 0; ++i) work.amount[fed.list[i]] += amount;
  if (detail_lines()) {
    begin_ar_csv_row(rec);
    print_at_text(line_no(), kArDatePosition,
                  format_date(get_date(rec, ar_sort::transaction_date)).substr(0, 5).c_str());
    print_detail_amounts(line_no(), work.amount);
    csv_end_row();
  }
  add_sale(work.amount);
  // Comes last, since rec may point into the sort file's own buffer.
  delete_sort_record();
  return 1;
}

const AtneedBody& cash_service_body() {
  // Static because the profile's hooks keep a pointer to it.
  static const AtneedBody body{listed_trace, cash_service_case_amounts, print_case_line,
                               cash_service_print_ar_transaction};
  return body;
}

const ReportProfile& cashadv_report_profile() {
  static const ReportProfile profile = [] {
    ReportProfile p = cashadv_profile();
    add_atneed_hooks(&p, &cash_service_body());
    return p;
  }();
  return profile;
}

const ReportProfile& srvincome_report_profile() {
  static const ReportProfile profile = [] {
    ReportProfile p = srvincome_profile();
    add_atneed_hooks(&p, &cash_service_body());
    return p;
  }();
  return profile;
}

}  // namespace zt
