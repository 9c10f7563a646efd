// Page layout, group breaks and totals, printed in this process against a
// small firm.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/company.h"
#include "engine/engine_testutil.h"
#include "engine/groups.h"
#include "engine/page.h"
#include "engine/profile.h"
#include "engine/report_run.h"
#include "engine/run.h"
#include "engine/selection.h"
#include "print/printer.h"
#include "tests/support/program_profiles.h"
#include "util/dates.h"

namespace zt {
namespace {

using test::LocationSpec;
using test::OpenFirm;
using test::PrintCapture;
using Pages = std::vector<std::vector<std::string>>;

const char* const kFirm39 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCDEFGHIJKL";  // 39 characters

// Covers three shapes of address: one line plus a "--/" that the heading leaves out, no address at
// all, and two full lines. The first name has 42 characters, so the 39 of the page header and the
// 40 of the location heading cut it at different places.
std::vector<LocationSpec> three_locations() {
  LocationSpec a;
  a.number = 1;
  a.name = std::string(kFirm39) + "XYZ";  // cut to 39 in the header
  a.address1 = "12 MAIN ST";
  a.address2 = "--/";
  LocationSpec b;
  b.number = 2;
  b.name = "SECOND HOME";
  LocationSpec c;
  c.number = 3;
  c.name = "THIRD HOME";
  c.address1 = "9 OAK";
  c.address2 = "TOWN";
  return {a, b, c};
}

// The text printed at a column of a line ("" when the line is missing).
std::string at(const Pages& pages, size_t page, size_t line, size_t col, size_t len) {
  // A missing page or line gives "", so a comparison fails instead of reading out of range. A len
  // beyond the end of the line returns just the rest, which lets a test compare a whole line with
  // a large len.
  if (page >= pages.size() || line >= pages[page].size()) return "";
  const std::string& s = pages[page][line];
  return col < s.size() ? s.substr(col, len) : "";
}

class ReportLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(firm.ok());
    start_run(pnsales_profile());
  }
  // A fresh run of the profile over February 1996 with detail lines.
  void start_run(const ReportProfile& profile) {
    // The old run is gone before the new one is constructed. The selection is new as well, so a
    // test that changes it must do so after start_run.
    run_.reset();
    run_.emplace(profile);
    Selection& s = run_->selection;
    s.period_type = kPeriodMonth;
    s.month = 2;
    s.year = 96;
    s.start_date = make_date(1, 2, 1996);
    s.end_date = make_date(29, 2, 1996);
    s.detail = 1;
  }
  // One sale with the given amounts in the first columns.
  void sale(int location, const char* group, std::vector<double> amounts) {
    // Entering the group comes first because it handles the break and the headings, and the
    // amounts are then added to the group it made current. The assertion leaves only this helper
    // when it fails, not the calling test.
    ASSERT_EQ(enter_sale_group(location, group), 0);
    // Position in the list is the column number and the rest stay zero: {10, 0, 0, 0, 0, 30} fills
    // columns 0 and 5. The list must not be longer than kMaxColumns.
    double row[kMaxColumns] = {};
    for (size_t k = 0; k < amounts.size(); ++k) row[k] = amounts[k];
    add_sale(row);
    count_call(location);
  }
  Pages finish(PrintCapture& capture) {
    // Ends the last page before the capture is split. It does not move line_no(), so tests can
    // still check the line position after finish().
    print_text("\f");
    return capture.pages();
  }

  // Declared before run_, so the firm is opened before the run starts and closed after the run is
  // destroyed.
  OpenFirm firm{three_locations(), std::string(40, 'x')};
  std::optional<ReportRun> run_;
};

TEST_F(ReportLayoutTest, PageHeaderAndHeadings) {
  PrintCapture capture;
  sale(1, "ALPHA", {});
  std::string raw = capture.bytes();
  EXPECT_NE(raw.substr(0, 1), "\f");  // the first page starts without a form feed
  Pages p = finish(capture);
  // The name is centred on a width of 154: (154 - 39) / 2 gives column 57.
  EXPECT_EQ(p[0][0].substr(0, 57 + 39), std::string(57, ' ') + kFirm39);
  EXPECT_EQ(at(p, 0, 0, 146, 8), "page:  1");
  std::string title = "Preneed Sales Summary Report For the Month of February, 1996";
  EXPECT_EQ(p[0][1], std::string((154 - title.size()) / 2, ' ') + title);
  EXPECT_EQ(p[0][2], std::string((154 - 17) / 2, ' ') + "For ALL Locations");
  EXPECT_NE(p[0][3].find("Printed 07/15/96"), std::string::npos);
  EXPECT_EQ(p[0][4], "");
  EXPECT_EQ(p[0][5], pnsales_profile().head_lines[0]);
  EXPECT_EQ(p[0][7], pnsales_profile().head_lines[2]);
  EXPECT_EQ(p[0][8], "");
  // Fields of the heading are cut to 40 characters.
  EXPECT_EQ(p[0][9], " Location 1: " + std::string(kFirm39) + "X, 12 MAIN ST");
  EXPECT_EQ(p[0][10], "    Group: 'ALPHA'");
  EXPECT_EQ(line_no(), 12);
}

TEST_F(ReportLayoutTest, OneLocationAndItsAddressLines) {
  // Must be set before the first sale, since that sale prints the page header naming the location.
  report_selection().location = 3;
  PrintCapture capture;
  sale(3, "G", {});
  Pages p = finish(capture);
  EXPECT_NE(p[0][2].find("For Location 3: THIRD HOME"), std::string::npos);
  EXPECT_EQ(p[0][9], " Location 3: THIRD HOME, 9 OAK, TOWN");
}

TEST_F(ReportLayoutTest, DetailLineOnTheLastBodyLineStartsANewPage) {
  PrintCapture capture;
  sale(2, "G", {});
  while (line_no() < 55) advance_detail_line();
  print_at_text(line_no(), 0, "LAST");
  advance_detail_line();
  EXPECT_EQ(page_no(), 2);
  Pages p = finish(capture);
  ASSERT_GE(p.size(), 2u);
  EXPECT_EQ(at(p, 0, 55, 0, 4), "LAST");
  EXPECT_EQ(p[0].size(), 56u);  // nothing below line 55 on page 1
  EXPECT_EQ(at(p, 1, 0, 146, 8), "page:  2");
  EXPECT_EQ(p[1][9], " Location 2: SECOND HOME");
  EXPECT_EQ(p[1][10], "    Group: 'G'");
  EXPECT_EQ(line_no(), 12);
}

TEST_F(ReportLayoutTest, HeadingsThatNoLongerFitMoveToANewPage) {
  sale(1, "G", {});
  // line_no() returns a reference, so a test can place the print position directly instead of
  // printing its way down the page.
  line_no() = 51;
  print_location_heading();  // 51 + 4 is not past 55
  EXPECT_EQ(page_no(), 1);
  line_no() = 52;
  print_location_heading();
  EXPECT_EQ(page_no(), 2);
  EXPECT_EQ(line_no(), 10);
  line_no() = 54;
  print_group_heading();  // 54 + 2 past 55: page header and location heading
  EXPECT_EQ(page_no(), 3);
  EXPECT_EQ(line_no(), 12);
}

TEST_F(ReportLayoutTest, VestraHeadingsTestAgainstLine57) {
  start_run(vestrasales_profile());
  sale(1, "G", {});
  EXPECT_EQ(line_no(), 14);  // body from line 10, then the two headings
  line_no() = 53;
  print_location_heading();  // 53 + 4 is not past 57
  EXPECT_EQ(page_no(), 1);
  // The group heading needs two lines: 56 + 2 = 58 is past 57.
  line_no() = 56;
  print_group_heading();
  EXPECT_EQ(page_no(), 2);
}

// A location subtotal needs four lines, the grand total five and the
// location totals block ten; what no longer fits starts a new page.
TEST_F(ReportLayoutTest, TotalsThatNoLongerFitStartANewPage) {
  PrintCapture capture;
  // The eleventh amount is column 10, the total column of this profile, so the location totals
  // block has a figure to show.
  sale(1, "G", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100});
  line_no() = 51;
  print_location_subtotal(1);  // 51 + 4 is not past 55
  EXPECT_EQ(page_no(), 1);
  line_no() = 52;
  print_location_subtotal(1);  // page header and location heading first
  EXPECT_EQ(page_no(), 2);
  // 50 + 5 = 55 still fits. The grand total's lines run from 50 to 53, which leaves the block to
  // start at 54, and 54 + 10 = 64 does not fit.
  line_no() = 50;
  print_grand_total();  // fits; the block after it (54 + 10) does not
  EXPECT_EQ(page_no(), 3);
  // 51 + 5 = 56 is past 55. On the new page the block has room and stays with the grand total.
  line_no() = 51;
  print_grand_total();  // page header and a blank line, no rule
  EXPECT_EQ(page_no(), 4);
  Pages p = finish(capture);
  ASSERT_GE(p.size(), 4u);
  EXPECT_EQ(at(p, 0, 51, 31, 9), "=========");
  EXPECT_EQ(at(p, 0, 52, 0, 21), "    Location Subtotal");
  EXPECT_EQ(at(p, 1, 9, 0, 13), " Location 1: ");
  EXPECT_EQ(at(p, 1, 10, 31, 9), "=========");
  EXPECT_EQ(at(p, 1, 11, 0, 21), "    Location Subtotal");
  EXPECT_EQ(at(p, 1, 50, 31, 9), "=========");
  EXPECT_EQ(at(p, 1, 51, 0, 20), "         Grand Total");
  EXPECT_EQ(at(p, 1, 53, 0, 20), "         Proportions");
  EXPECT_EQ(p[1].size(), 54u);
  EXPECT_EQ(at(p, 2, 10, 0, 25), "         Location totals:");
  EXPECT_EQ(at(p, 2, 12, 0, 21), "           Location: ");
  EXPECT_EQ(at(p, 2, 14, 65, 13), "Grand Total: ");
  EXPECT_EQ(p[3][8], "");
  EXPECT_EQ(at(p, 3, 9, 0, 20), "         Grand Total");
  EXPECT_EQ(at(p, 3, 18, 65, 13), "Grand Total: ");
}

TEST_F(ReportLayoutTest, GroupSubtotalCallsAndAverages) {
  PrintCapture capture;
  sale(1, "G", {10, 0, 0, 0, 0, 30});
  sale(1, "G", {20, 0, 0, 0, 0, 0.004});  // rounds to zero: not counted
  sale(1, "G", {30, 0, 0, 0, 0, 50});
  // Taken before the break, because G's subtotal starts with its rule on this line.
  int line = line_no();
  sale(1, "H", {1});  // the break prints G's subtotal
  print_group_subtotal();
  Pages p = finish(capture);
  EXPECT_EQ(at(p, 0, line, 31, 9), "---------");
  EXPECT_EQ(at(p, 0, line, 108, 7), "-------");  // narrow tax column
  EXPECT_EQ(at(p, 0, line + 1, 0, 30), "    Group Subtotal (  3 Calls)");
  EXPECT_EQ(at(p, 0, line + 1, 31, 9), "    60.00");
  // 30 + 0.004 + 50 prints as 80.00. All three sales count as calls, but only two count towards
  // this column's average.
  EXPECT_EQ(at(p, 0, line + 1, 98, 9), "    80.00");
  EXPECT_EQ(at(p, 0, line + 2, 0, 11), "    Average");
  EXPECT_EQ(at(p, 0, line + 2, 31, 9), "    20.00");
  EXPECT_EQ(at(p, 0, line + 2, 98, 9), "    40.00");  // 80 / 2, not 80 / 3
  // A column whose amounts are all zero has a blank average, not 0.00.
  EXPECT_EQ(at(p, 0, line + 2, 44, 9), std::string(9, ' '));
  // G's subtotal moves the position on by four lines and the heading of H by two.
  int second = line + 4 + 2;  // after the heading of H
  EXPECT_EQ(at(p, 0, second + 1, 0, 29), "    Group Subtotal (  1 Call)");
  // The subtotal clears the call count, so the next group starts from zero.
  EXPECT_EQ(group_state().group_calls, 0);
}

TEST_F(ReportLayoutTest, SummaryModeSharesTheHeadingLine) {
  report_selection().detail = 0;
  PrintCapture capture;
  sale(1, "G", {5});
  // Still the line of the group heading, since summary mode does not move past it. The subtotal's
  // rule therefore lands beside the heading.
  int line = line_no();
  print_group_subtotal();
  Pages p = finish(capture);
  EXPECT_EQ(at(p, 0, line, 0, 14), "    Group: 'G'");
  EXPECT_EQ(at(p, 0, line, 31, 9), "---------");
}

TEST_F(ReportLayoutTest, BreakRulesPrintSubtotalsOnceAndCompareNamesByProgram) {
  std::vector<std::string> calls;
  ReportProfile p = pnsales_profile();
  // The hooks log the order in which subtotals are printed. The expected list has no "grand", as a
  // break alone never reaches the grand total.
  p.before_group_subtotal = [&] { calls.push_back("group"); };
  p.before_location_subtotal = [&](int loc) { calls.push_back("location " + std::to_string(loc)); };
  p.before_grand_total = [&] { calls.push_back("grand"); };
  start_run(p);
  PrintCapture capture;
  sale(1, "Smith", {1});
  sale(1, "SMITH", {2});  // letter case ignored: one group
  EXPECT_EQ(group_head(), group_tail());
  // The group keeps the spelling of the sale that opened it.
  EXPECT_EQ(std::string(group_tail()->name, 5), "Smith");
  sale(1, "Jones", {3});
  sale(2, "Jones", {4});
  // Smith to Jones closes a group. The second Jones is a new group because its location differs,
  // and that break closes the group before the location.
  EXPECT_EQ(calls, (std::vector<std::string>{"group", "group", "location 1"}));
  EXPECT_EQ(group_state().location_totals[0], 0);  // pnsales' total is column 10
  EXPECT_EQ(group_state().calls_by_location[0], 3);
  EXPECT_EQ(group_state().calls_by_location[1], 1);
  EXPECT_EQ(group_state().total_calls, 4);

  ReportProfile v = vestrasales_profile();
  start_run(v);
  sale(1, "Smith", {1});
  sale(1, "SMITH", {2});
  EXPECT_NE(group_head(), group_tail());  // exact names: two groups
}

TEST_F(ReportLayoutTest, EndOfReportSkipsSubtotalsPrintedAtTheLastBreak) {
  std::vector<std::string> calls;
  ReportProfile p = pnsales_profile();
  p.histogram_title = "T";
  start_run(p);
  PrintCapture capture;
  sale(1, "A", {1});
  // A break to a location whose sale is then not counted.
  ASSERT_EQ(enter_sale_group(2, "B"), 0);
  // Both flags are set because the break has printed both subtotals and no sale has been added
  // since. The end of the report reads them to avoid printing the subtotals again.
  EXPECT_EQ(group_state().group_closed, 1);
  EXPECT_EQ(group_state().location_closed, 1);
  finish_report_totals();  // statistics answered with a key other than Y
  Pages pages = finish(capture);
  int group_lines = 0, location_lines = 0, grand = 0;
  for (const auto& page : pages)
    for (const std::string& l : page) {
      // rfind with position 0 tests for a prefix. The leading spaces count too: nine before "Grand
      // Total" keep out the closing line of the location totals, which starts at column 65.
      if (l.rfind("    Group Subtotal", 0) == 0) ++group_lines;
      if (l.rfind("    Location Subtotal", 0) == 0) ++location_lines;
      if (l.rfind("         Grand Total", 0) == 0) ++grand;
    }
  EXPECT_EQ(group_lines, 1);
  EXPECT_EQ(location_lines, 1);
  EXPECT_EQ(grand, 1);
}

TEST_F(ReportLayoutTest, ProportionsNeedABase) {
  PrintCapture capture;
  sale(1, "G", {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100});  // column 4 (the base) zero
  print_group_subtotal();
  int line = line_no();
  print_location_subtotal(1);
  // The base is 40, so 30 and 10 come out as 75% and 25%. This also shows that location 1's
  // amounts were cleared: with its 100 still included, the first column would give 130 / 40.
  sale(2, "G", {30, 10, 0, 0, 40, 0, 0, 0, 0, 0, 40});
  print_group_subtotal();
  int line2 = line_no();
  print_location_subtotal(2);
  Pages p = finish(capture);
  EXPECT_EQ(at(p, 0, line, 31, 9), "=========");
  EXPECT_EQ(at(p, 0, line + 1, 0, 21), "    Location Subtotal");
  // The large len compares the whole line: with a zero base the label stands alone, without
  // percentages.
  EXPECT_EQ(at(p, 0, line + 3, 0, 200), "    Proportions");
  EXPECT_EQ(at(p, 0, line2 + 3, 31, 10), "    75.00%");
  EXPECT_EQ(at(p, 0, line2 + 3, 44, 10), "    25.00%");
  EXPECT_EQ(at(p, 0, line2 + 3, 88, 10), "   100.00%");
  // The last proportion starts at column 88 and is 10 wide, so the line ends at 98.
  EXPECT_EQ(p[0][line2 + 3].size(), 98u);  // the total is no proportion column
  EXPECT_EQ(group_state().location_totals[0], 100);
  EXPECT_EQ(group_state().location_totals[1], 40);
}

TEST_F(ReportLayoutTest, LocationTotalsBlock) {
  PrintCapture capture;
  sale(1, "G", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 300});
  sale(1, "G", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 300});
  sale(3, "G", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200});
  print_group_subtotal();
  print_location_subtotal(3);
  // A fourth location counted in the firm but missing from its file.
  location_count = 4;
  // The tables are indexed from 0, so entry 3 is location 4. Raising total_calls along with them
  // keeps the calls shares adding up to 100%.
  group_state().location_totals[3] = 100;
  group_state().calls_by_location[3] = 1;
  ++group_state().total_calls;
  print_grand_total();
  Pages p = finish(capture);
  std::vector<std::string> block;
  for (const auto& page : p)
    for (const std::string& l : page)
      if (l.find("Location: ") != std::string::npos || l.find("Grand Total: ") != std::string::npos)
        block.push_back(l);
  // Locations 1, 3 and 4 and the closing line. Location 2 had no sales and gets no line.
  ASSERT_EQ(block.size(), 4u);
  EXPECT_EQ(block[0], "           Location: " + std::string(kFirm39) +
                          "X -- Total Sales: (   2 Calls- 50.00%) $     600.00  75.00%");
  EXPECT_EQ(block[1], "           Location: THIRD HOME                               -- Total Sales: "
                      "(   1 Calls- 25.00%) $     200.00  25.00%");
  // The sales shares are taken of the printed 800.00, which does not include the 100 put straight
  // into the table: 100 / 800 = 12.50%.
  EXPECT_EQ(block[2], "           Location: LOCATION NOT FOUND                       -- Total Sales: "
                      "(   1 Calls- 25.00%) $     100.00  12.50%");
  EXPECT_EQ(block[3], std::string(65, ' ') + "Grand Total: (   4 Calls-100.00%) $     800.00 100.00%");
  EXPECT_FALSE(firm.console().saw("No location"));
}

// The calls percentage is the share of the calls times 100: 23 of 160
// calls print as 14.37%, not as the 14.38% of 2300 / 160.
TEST_F(ReportLayoutTest, CallsPercentageIsTheShareTimesHundred) {
  PrintCapture capture;
  sale(1, "G", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100});
  print_group_subtotal();
  print_location_subtotal(1);
  // Overwritten after the subtotals and just before the grand total, which reads these counters
  // for the share.
  group_state().calls_by_location[0] = 23;
  group_state().total_calls = 160;
  print_grand_total();
  Pages p = finish(capture);
  bool found = false;
  for (const auto& page : p)
    for (const std::string& l : page)
      if (l.find("Location: ") != std::string::npos) {
        // 23 / 160 = 0.14375 has no exact binary form, and times 100 it falls just below 14.375.
        // 2300 / 160 is exactly 14.375 and would round up.
        EXPECT_NE(l.find("(  23 Calls- 14.37%)"), std::string::npos) << l;
        found = true;
      }
  // Without this the test would pass when no location line was printed at all.
  EXPECT_TRUE(found);
}

TEST_F(ReportLayoutTest, SingleLocationHasNoLocationTotals) {
  start_run(pnmerch_profile());
  // Comes after start_run, which replaces the selection.
  report_selection().location = 1;
  PrintCapture capture;
  sale(1, "G", {250, 100, 0, 0, 0, 0, 0, 0, 0, 0, 250, 60});
  // This sale has neither a total nor a margin. The averages must stay at 60.00%; a plain mean
  // over both sales would give 30.00%.
  sale(1, "G", {0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  print_group_subtotal();
  print_location_subtotal(1);
  print_grand_total();
  Pages p = finish(capture);
  bool block = false;
  int margin_average = 0;
  for (const auto& page : p)
    for (const std::string& l : page) {
      if (l.find("Location totals:") != std::string::npos) block = true;
      // The colon matters: the ordinary grand total line has none and is expected in this report.
      if (l.find("Grand Total: ") != std::string::npos) block = true;
      if (l.rfind("    Average", 0) == 0 || l.rfind("         Average", 0) == 0) {
        // The size is tested first because substr throws when it starts beyond the end of the
        // line.
        if (l.size() >= 150 && l.substr(141, 9) == "   60.00%") ++margin_average;
      }
      if (l.rfind("    Group Subtotal", 0) == 0) {
        EXPECT_LT(l.size(), 141u);  // no margin
      }
    }
  EXPECT_FALSE(block);
  EXPECT_EQ(margin_average, 3);  // group, location and grand average lines
}

TEST_F(ReportLayoutTest, CountersIgnoreLocationsOutsideTheFirm) {
  sale(1, "G", {});
  count_call(0);
  count_call(4);   // beyond location_count (3)
  count_call(30);  // beyond the tables
  // Starts at 1 because entry 0 holds the call of location 1. The other three calls reach no entry
  // but still count in the total: 1 + 3 = 4.
  for (int i = 1; i < kMaxLocations; ++i) EXPECT_EQ(group_state().calls_by_location[i], 0);
  EXPECT_EQ(group_state().total_calls, 4);
}

TEST_F(ReportLayoutTest, GroupAllocationFailure) {
  // With no room for groups the first one already fails. The test calls enter_sale_group directly,
  // since sale() asserts that it succeeds.
  run_->groups.capacity = 0;
  EXPECT_EQ(enter_sale_group(1, "G"), -1);
  EXPECT_TRUE(firm.console().saw("Can't allocate memory for group"));
  EXPECT_EQ(group_head(), nullptr);
}

}  // namespace
}  // namespace zt
