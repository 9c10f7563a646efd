/*
 * Turns each contract's merchandise lines into the pnmerch column amounts. The scan is given
 * fill_merchandise_amounts for contracts whose records are loaded; it sorts the lines into
 * category columns by account, feeds the sales profile and derives the margin from the finished
 * columns. The report profile carries this scan as its hook.
 */
#include "preneed/pnmerch_body.h"

#include "data/file_table.h"
#include "data/layout.h"
#include "engine/definitions.h"
#include "engine/run.h"
#include "engine/statistics.h"
#include "preneed/contract_scan.h"
#include "preneed/pnmerch_profile.h"
#include "util/text.h"

namespace zt {

namespace {

// The sale columns 0, 2, 4, 6, 8 and the cost columns beside them.
constexpr int kSaleCategories = 5;

ReportProfile make_profile() {
  ReportProfile p = pnmerch_profile();
  // The trace flag is read when the scan starts, not when the profile is built.
  p.scan = [] { return run_preneed_merchandise_body(run_state().trace); };
  return p;
}

}  // namespace

void add_merchandise_line(double* amounts, int account, double sale, double cost) {
  const AccountColumns categories = map_account(account);
  for (int i = 0; i <= kMaxColumns && categories.list[i] >= 0; ++i) {
    const int k = categories.list[i];
    if (k >= kMerchCategories) continue;
    amounts[2 * k] += sale;
    // For the total, k = 5, the cost would land in column 11, which is the margin.
    if (2 * k + 1 < kMerchTotal) amounts[2 * k + 1] += cost;
  }
}

double gross_margin(const double* amounts) {
  double sales = 0;
  double costs = 0;
  for (int k = 0; k < kSaleCategories; ++k) {
    const double sale = amounts[2 * k];
    const double cost = amounts[2 * k + 1];
    if (round_to(sale, 2) != 0) sales += sale;
    if (round_to(cost, 2) != 0) costs += cost;
  }
  if (sales == 0) return 0;
  return round_to((sales - costs) / sales * 100, 2);
}

void fill_merchandise_amounts(double* amounts) {
  const uint8_t* detail = _file[kFileZt2]->rec_buf;
  const TableField table = case_detail::merchandise_lines;
  for (uint32_t i = 0; i < table.count; ++i) {
    const uint8_t* e = detail + table.entry(i);
    const double sale = get_f32(e, line_entry::sale);
    const double cost = get_f32(e, line_entry::cost);
    if (sale == 0 && cost == 0) continue;
    const int account = get_i16(e, line_entry::gl_account);
    add_merchandise_line(amounts, account, sale, cost);
    // Called once per line, so an account in two categories does not enter the profile twice.
    hist_add(account, sale);
  }
  hist_close();
  // Needs the finished sums, so it comes after the loop.
  amounts[kMerchMargin] = gross_margin(amounts);
}

int run_preneed_merchandise_body(bool trace) {
  ContractScanSpec spec;
  spec.trace_style = ContractTrace::kMerchandise;
  spec.fill_amounts = fill_merchandise_amounts;
  return scan_preneed_contracts(spec, trace);
}

const ReportProfile& pnmerch_report_profile() {
  static const ReportProfile p = make_profile();
  return p;
}

}  // namespace zt
