#include "preneed/pnmerch_body.h"

#include <gtest/gtest.h>

#include "engine/definitions.h"
#include "engine/engine_testutil.h"
#include "engine/profile.h"
#include "engine/report_run.h"
#include "preneed/pnmerch_profile.h"

namespace zt {
namespace {

// Casket 4700-4719, alternative container 4740, vault 4720-4739 and 4705
// (so 4705 is in two categories), clothing, other, total.
const char kMerchDat[] =
    "4700-4719\n"
    "4740\n"
    "4720-4739+4705\n"
    "4760-4769\n"
    "4750-4759\n"
    "4700-4799\n";

class MerchandiseLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(load_columns(6, dir_.write("MERCH.DAT", kMerchDat).c_str()), 0);
  }
  ReportRun run_{pnmerch_profile()};
  test::TempDir dir_;
};

TEST_F(MerchandiseLineTest, SaleAndCostGoToTheCategoryPairsAndTheSaleToTheTotal) {
  struct Case {
    int account;
    double want[kMerchColumns];
  } cases[] = {
      {4700, {250, 100, 0, 0, 0, 0, 0, 0, 0, 0, 250, 0}},
      {4740, {0, 0, 250, 100, 0, 0, 0, 0, 0, 0, 250, 0}},
      {4705, {250, 100, 0, 0, 250, 100, 0, 0, 0, 0, 250, 0}},   // two categories
      {4799, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 250, 0}},           // the total only
      {4000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},             // no category
  };
  for (const Case& c : cases) {
    double amounts[kMerchColumns] = {};
    add_merchandise_line(amounts, c.account, 250, 100);
    for (int k = 0; k < kMerchColumns; ++k) EXPECT_EQ(amounts[k], c.want[k]) << c.account << " col " << k;
  }
}

TEST(GrossMargin, OverTheSaleAndCostColumnsThatRoundToCents) {
  struct Case {
    double amounts[kMerchColumns];
    double want;
  } cases[] = {
      {{250, 100, 0, 0, 0, 0, 0, 0, 0, 0, 250, 0}, 60.00},
      {{0, 0, 0, 0, 900, 300, 100, 40, 0, 25, 1000, 0}, 63.50},
      {{0, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},                  // cost without a sale
      {{100, 0.004, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 100.00},        // a cost of 0.004 is none
      {{0.004, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},              // nor is such a sale
      {{300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 999, 0}, 100.00},          // the total is not a sale
      {{300, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 33.33},           // rounded to cents
      {{100, 250, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -150.00},         // a loss
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(gross_margin(c.amounts), c.want) << c.amounts[0];
}

}  // namespace
}  // namespace zt
