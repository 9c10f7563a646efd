#include "preneed/pnsales_body.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

// The computed tax totals replace the mapped tax columns when they round to
// a nonzero amount; the total column moves by the difference.
TEST(CorrectTaxColumns, ReplacesMappedTaxesAndMovesTheTotal) {
  struct Case {
    double tax1, tax2;            // contract totals' slots 1 and 7
    double mapped1, mapped2;      // columns 6 and 7 from the mapping
    double want1, want2, want_total;
  } cases[] = {
      {12.34, 0, 12.00, 0, 12.34, 0, 100.34},          // computed over mapped
      {0.004, 0, 3.00, 0, 3.00, 0, 100.00},            // rounds to zero: mapped stays
      {0, -5.00, 0, 1.00, 0, -5.00, 94.00},            // a negative tax 2
      {7.125, 2.675, 0, 0, 7.13, 2.68, 109.81},        // rounded to cents
  };
  for (const Case& c : cases) {
    double amounts[11] = {};
    amounts[kSalesTax1] = c.mapped1;
    amounts[kSalesTax2] = c.mapped2;
    amounts[kSalesTotal] = 100;
    correct_tax_columns(amounts, c.tax1, c.tax2);
    EXPECT_DOUBLE_EQ(amounts[kSalesTax1], c.want1) << c.tax1;
    EXPECT_DOUBLE_EQ(amounts[kSalesTax2], c.want2) << c.tax2;
    EXPECT_NEAR(amounts[kSalesTotal], c.want_total, 1e-9) << c.tax1 << " " << c.tax2;
    for (int k : {0, 1, 2, 3, 4, 5, 8, 9}) EXPECT_EQ(amounts[k], 0) << k;
  }
}

}  // namespace
}  // namespace zt
