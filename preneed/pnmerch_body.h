// The report body of the preneed merchandise summary report (pnmerch): the
// preneed contracts of the period with the sale and cost of their
// merchandise in five categories (casket, alternative container, vault,
// clothing, other merchandise), the merchandise total and the gross margin
// in percent.
//
// The six lines of "MERCH.DAT" are categories 0 to 5.  A merchandise line
// of category k puts its sale into column 2k and its cost into column
// 2k + 1; category 5 is the total, whose sale goes into column 10 and whose
// cost goes nowhere.  Column 11 is the contract's gross margin.
#pragma once

#include "engine/profile.h"

namespace zt {

// Column numbers of the pnmerch report that the body relies on.
enum MerchColumn : int {
  kMerchCategories = 6,  // categories of "MERCH.DAT", the last one the total
  kMerchTotal = 10,      // sale of category 5; enters the location totals
  kMerchMargin = 11,     // gross margin in percent
  kMerchColumns = 12,
};

// Adds one merchandise line to the contract's amounts: for every category
// its account belongs to, in the order of "MERCH.DAT", the sale into the
// category's sale column and the cost into its cost column (none for the
// total category).  Amounts are added unrounded.
void add_merchandise_line(double* amounts, int account, double sale, double cost);

// The gross margin of a contract's amounts in percent, rounded to cents:
// (sales - costs) / sales * 100 over the five sale and cost columns, each
// column taken only when it rounds to a nonzero amount; 0 when the sales
// add up to zero.
double gross_margin(const double* amounts);

// Fills the 12 column amounts of the contract whose header and detail are
// loaded: every merchandise line with a sale or a cost enters its
// categories and the sales profile (with its sale); then the margin.
void fill_merchandise_amounts(double* amounts);

// The record scan of pnmerch.  Returns a ScanResult.
[[nodiscard]] int run_preneed_merchandise_body(bool trace);

// The pnmerch profile with its body hook.
const ReportProfile& pnmerch_report_profile();

}  // namespace zt
