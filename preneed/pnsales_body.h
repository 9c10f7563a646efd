// The report body of the preneed sales summary report (pnsales): the
// preneed contracts of the period with their 11 columns (service income,
// merchandise by casket, vault and other, subtotal, allowances and
// discounts, the two sales taxes, finance charges, cash advance, total),
// filled from the column definition file "SALES.DAT", with the two tax
// columns corrected by the contract totals.
#pragma once

#include "engine/profile.h"

namespace zt {

// Column numbers of the pnsales report that the body relies on.
enum SalesColumn : int {
  kSalesSubtotal = 4,   // base of the proportions
  kSalesTax1 = 6,
  kSalesTax2 = 7,
  kSalesTotal = 10,     // enters the location totals
};

// Fills the 11 column amounts of the contract whose header and detail are
// loaded: service, merchandise and cash advance lines add their amounts to
// the columns their accounts map to, credit lines (only as allowances, or
// accounts 4900-4999) subtract theirs; every used line feeds the sales
// profile; the tax columns are corrected by the contract totals.
void fill_sales_amounts(double* amounts);

// Replaces each tax column by the contract's computed tax total when that
// total rounds to a nonzero amount, moving the total column by the
// difference.  `tax1_total` and `tax2_total` are the contract totals'
// slots 1 and 7.
void correct_tax_columns(double* amounts, double tax1_total, double tax2_total);

// The record scan of pnsales.  Returns a ScanResult.
[[nodiscard]] int run_preneed_sales_body(bool trace);

// The pnsales profile with its body hook.
const ReportProfile& pnsales_report_profile();

}  // namespace zt
