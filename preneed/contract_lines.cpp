#include "preneed/contract_lines.h"

#include "data/file_table.h"
#include "data/layout.h"
#include "engine/definitions.h"
#include "engine/profile.h"
#include "engine/statistics.h"
#include "preneed/contract_scan.h"

namespace zt {

namespace {

inline constexpr int kFirstAllowanceAccount = 4900;
inline constexpr int kLastAllowanceAccount = 4999;

// Adds `sign` times the amount to every column the account maps to.
void add_to_columns(double* amounts, int account, double amount, int sign) {
  const int n = active_profile().column_count();
  const AccountColumns cols = map_account(account);
  for (int i = 0; i <= kMaxColumns && cols.list[i] >= 0; ++i) {
    if (cols.list[i] < n) amounts[cols.list[i]] += sign * amount;
  }
}

// Every line of the table whose amount is not zero.
void add_table(double* amounts, const uint8_t* detail, TableField table, F32Field amount_field) {
  for (uint32_t i = 0; i < table.count; ++i) {
    const uint8_t* e = detail + table.entry(i);
    const double amount = get_f32(e, amount_field);
    if (amount == 0) continue;
    const int account = get_i16(e, line_entry::gl_account);
    add_to_columns(amounts, account, amount, +1);
    hist_add(account, amount);
  }
}

// Credit lines count only as allowances and discounts.  They enter the
// sales profile with their stored amount.
void add_credits(double* amounts, const uint8_t* detail) {
  const bool as_allowances = contract_credits_as_allowances();
  const TableField table = case_detail::credit_lines;
  for (uint32_t i = 0; i < table.count; ++i) {
    const uint8_t* e = detail + table.entry(i);
    const double amount = get_f32(e, line_entry::amount);
    if (amount == 0) continue;
    const int account = get_i16(e, line_entry::gl_account);
    if (!as_allowances && (account < kFirstAllowanceAccount || account > kLastAllowanceAccount))
      continue;
    add_to_columns(amounts, account, amount, -1);
    hist_add(account, amount);
  }
}

}  // namespace

void add_contract_lines(double* amounts) {
  const uint8_t* detail = _file[kFileZt2]->rec_buf;
  add_table(amounts, detail, case_detail::service_lines, line_entry::amount);
  add_table(amounts, detail, case_detail::merchandise_lines, line_entry::sale);
  add_table(amounts, detail, case_detail::cash_advance_lines, line_entry::amount);
  add_credits(amounts, detail);
}

}  // namespace zt
