/*
 * Loads small histogram files, feeds in sales and checks the bucket counts and the printed page.
 * The fixture's run holds the definitions that load fills and that hist_add, hist_close and the
 * printing work on, so each test starts with fresh buckets. A test must call load before its first
 * sale.
 */
#include "engine/statistics.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/definitions.h"
#include "engine/engine_testutil.h"
#include "engine/page.h"
#include "engine/profile.h"
#include "engine/report_run.h"
#include "print/printer.h"
#include "tests/support/program_profiles.h"

namespace zt {
namespace {

using test::PrintCapture;
using test::ScriptedConsole;
using test::TempDir;

class StatisticsTest : public ::testing::Test {
 protected:
  ReportRun run_{pnsales_profile()};
  void load(const std::string& content) {
    ScriptedConsole console("");
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(load_histograms(dir.write("T.HST", content).c_str()), 0);
  }
  // Counts of the buckets in file order.
  std::vector<int> counts() {
    std::vector<int> out;
    for (const HistNode& n : definitions().histograms) out.push_back(n.count);
    return out;
  }
  // Plays one whole sale: its lines are added first, then closed together, so an empty list stands
  // for a sale without lines.
  void sale(std::initializer_list<std::pair<int, double>> lines) {
    for (auto [account, amount] : lines) hist_add(account, amount);
    hist_close();
  }
  TempDir dir;
};

// The zero bucket ends at 2 because it takes both the sale with nothing in the range and the
// negative one: 0 is not below -40.
TEST_F(StatisticsTest, SalesFallIntoTheFirstBucketNotBelowTheirSum) {
  load("0,3000-3999\n500,3000-3999\n1000,3000-3999\n2000,3000-3999\n");
  sale({{3100, 700}, {3200, 50}});   // 750.00 -> 1000
  sale({{3100, 500}});               // 500.00 -> 500
  sale({{3100, 2000.004}});          // rounds to 2000.00 -> 2000
  sale({{3100, 2500}});              // above every bound: nowhere
  sale({{1000, 99}});                // nothing in the range -> 0
  sale({{3100, -40}});               // negative -> first bucket
  EXPECT_EQ(counts(), (std::vector<int>{2, 1, 1, 1}));
}

TEST_F(StatisticsTest, WithoutAZeroBucketEmptySalesAreNotCounted) {
  load("500,3000-3999\n1000,3000-3999\n");
  sale({});
  sale({{3000, 0.001}});  // not zero, rounds to 0.00 -> first bucket
  EXPECT_EQ(counts(), (std::vector<int>{1, 0}));
}

// Account 3550 lies in both ranges. The second histogram gets no amount, and as its bound is 100
// rather than 0 it does not count the sale as empty either.
TEST_F(StatisticsTest, OverlappingRangesGiveTheLineToTheFirstRange) {
  load("100,3000-3999\n100,3500-3599\n");
  sale({{3550, 50}});
  EXPECT_EQ(counts(), (std::vector<int>{1, 0}));
}

// The 57 sales of 10.00 pass the 0 bound and land in the 1000 bucket. They leave the services
// histogram untouched, since its first bound is 500.
TEST_F(StatisticsTest, PrintedSideBySideAndUsedUp) {
  load("0,3000-3999/Merchandise\n1000,3000-3999\n500,1000-1999/Services\n");
  for (int i = 0; i < 57; ++i) sale({{3000, 10}});
  for (int i = 0; i < 3; ++i) sale({{1000, 10}});
  PrintCapture capture;
  line_no() = 0;
  print_histograms("Title");
  print_text("\f");
  auto pages = capture.pages();
  ASSERT_GE(pages.size(), 1u);
  const auto& p = pages[0];
  ASSERT_GE(p.size(), 6u);
  // Centred in 154 columns: (154 - 5) / 2 gives 74 spaces. The labels are centred in 50, which
  // gives 19 and 21.
  EXPECT_EQ(p[0], std::string(74, ' ') + "Title");
  EXPECT_EQ(p[2].substr(0, 30), std::string(19, ' ') + "Merchandise");
  EXPECT_EQ(p[2].substr(52), std::string(21, ' ') + "Services");
  EXPECT_EQ(p[3], "      +=========+=========+=========+=========+" + std::string(11, ' ') +
                      "+=========+=========+=========+=========+");
  // The three service sales have nothing in 3000-3999: histogram 0's zero
  // bucket counts them.
  EXPECT_EQ(p[4].substr(0, 12), "    0.|*** 3");
  EXPECT_EQ(p[5].substr(0, 7 + 40 + 3), " 1000.|" + std::string(40, '*') + ">57");
  EXPECT_EQ(p[4].substr(52), "  500.|*** 3");
  EXPECT_EQ(line_no(), 4 + 1);  // header lines, then the highest row used (1)
  // The numbers are used up: a second printing shows no bands.
  for (const HistNode& n : definitions().histograms) EXPECT_EQ(n.histogram, -1);
}

// Enter accepts the default N. A histogram is loaded so that there would be something to print.
TEST_F(StatisticsTest, EnterAtTheQuestionPrintsNothing) {
  load("0,3000-3999/Merchandise\n");
  PrintCapture capture;
  ScriptedConsole console("<Enter>");
  ask_statistics("Title");
  EXPECT_TRUE(console.saw("Do you want statistics? (Y/N) N"));
  EXPECT_EQ(capture.bytes(), "");
}

}  // namespace
}  // namespace zt
