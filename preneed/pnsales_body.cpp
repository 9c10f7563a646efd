/*
 * Gives the shared contract scan what is particular to pnsales and hooks that scan onto a copy of
 * the base profile. The scan gets one callback that fills the amounts and another that prints the
 * texts between them. Both work on the contract whose records are loaded at that moment, so they
 * have no meaning outside the scan.
 */
#include "preneed/pnsales_body.h"

#include <string>

#include "data/file_table.h"
#include "data/layout.h"
#include "engine/definitions.h"
#include "engine/page.h"
#include "engine/report_csv.h"
#include "engine/run.h"
#include "engine/statistics.h"
#include "preneed/contract_lines.h"
#include "preneed/contract_scan.h"
#include "preneed/contract_totals.h"
#include "preneed/pnsales_profile.h"
#include "util/text.h"

namespace zt {

namespace {

// Text fields of the CSV rows (the profile's csv_text_headings).
constexpr int kCsvServiceType = 0;
constexpr int kCsvDescription = 1;

// Service type at 41 and the first 13 characters of the comments at 53.
void print_sales_detail(int line, const double*) {
  // These point into the record buffers of the file table, so the strings are taken out before the
  // buffers can change.
  const uint8_t* header = _file[kFileZt1]->rec_buf;
  const uint8_t* detail = _file[kFileZt2]->rec_buf;
  const std::string type = get_text(header, case_header::service_type);
  print_at_text(line, 41, strprintf("%2s", type.c_str()).c_str());
  const std::string comments = get_text(detail, case_detail::comments).substr(0, 13);
  // The result is 14 characters wide whatever the comment's length: a blank, then the text padded
  // or cut to 13. The CSV row below gets the text without this padding.
  print_at_text(line, 53, strprintf(" %-13.13s", comments.c_str()).c_str());
  csv_text_value(kCsvServiceType, type);
  csv_text_value(kCsvDescription, comments);
}

// Works on a copy, so the base profile stays without hooks. The trace flag is read when the scan
// starts, not when the profile is built.
ReportProfile make_profile() {
  ReportProfile p = pnsales_profile();
  p.scan = [] { return run_preneed_sales_body(run_state().trace); };
  return p;
}

}  // namespace

void correct_tax_columns(double* amounts, double tax1_total, double tax2_total) {
  const double slots[2] = {tax1_total, tax2_total};
  const int columns[2] = {kSalesTax1, kSalesTax2};
  for (int k = 0; k < 2; ++k) {
    const double tax = round_to(slots[k], 2);
    if (tax == 0) continue;
    // The total must move before the column is overwritten, because the mapped tax is still
    // needed: 12.00 mapped and 12.34 computed turn a total of 100 into 100.34.
    amounts[kSalesTotal] += tax - amounts[columns[k]];
    amounts[columns[k]] = tax;
  }
}

void fill_sales_amounts(double* amounts) {
  add_contract_lines(amounts);
  ContractTotals totals;
  // With a nonzero result the taxes stay as the account mapping left them.
  if (contract_totals(&totals) == 0) {
    correct_tax_columns(amounts, totals.slot[kSlotTax1Total], totals.slot[kSlotTax2Total]);
  }
  hist_close();
}

int run_preneed_sales_body(bool trace) {
  ContractScanSpec spec;
  spec.trace_style = ContractTrace::kSales;
  spec.fill_amounts = fill_sales_amounts;
  spec.print_detail = print_sales_detail;
  spec.hint_lookups = hint_receivable_entries;
  return scan_preneed_contracts(spec, trace);
}

const ReportProfile& pnsales_report_profile() {
  static const ReportProfile p = make_profile();
  return p;
}

}  // namespace zt
