// End-to-end runs of pnmerch, the preneed merchandise summary report,
// against a small firm of two locations, compared with checked printer
// files.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/case_specs.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"

namespace zt::test {
namespace {

// Categories: casket, alternative container, vault, clothing, other
// merchandise, and the total of all merchandise accounts.
const char kMerchDat[] =
    "; pnmerch categories\n"
    "4700-4719\n"
    "4740\n"
    "4720-4739\n"
    "4760-4769\n"
    "4750-4759+4770-4799\n"
    "; total\n"
    "4700-4799\n";

const char kMerchHst[] =
    "; merchandise profile\n"
    "0,4700-4799/Merchandise\n"
    "500,4700-4799\n"
    "1000,4700-4799\n"
    "5000,4700-4799\n";

// A contract whose comments must never reach this report.
CaseSpec contract(const std::string& name, const std::string& account, PackedDate date, int location,
                  const std::string& group, const std::string& director = "JRB") {
  CaseSpec c = preneed_contract(name, account, date, location, group, director);
  c.comments = "never printed here";
  return c;
}

// Contracts of the third quarter of 1996 and just outside it.
void build_firm(FirmBuilder& firm) {
  LocationSpec home;
  home.number = 1;
  home.name = "TEST FUNERAL HOME";
  home.address1 = "100 MAIN ST";
  home.address2 = "NASHVILLE TN";
  firm.add_location(home);
  LocationSpec chapel;
  chapel.number = 2;
  chapel.name = "SECOND CHAPEL";
  firm.add_location(chapel);
  firm.with_report_printer();
  firm.add_file("MERCH.DAT", kMerchDat).add_file("MERCH.HST", kMerchHst);

  // Location 1, group ATLAS.
  CaseSpec early = contract("EARLY EDNA", "P-1000", pdate(1996, 6, 30), 1, "ATLAS");
  early.merchandise = {merchandise_line(4700, 999, 1)};
  firm.add_case(early);
  // The casket example: 250.00 sale, 100.00 cost, margin 60.00%.
  CaseSpec adams = contract("ADAMS JOHN", "P-1001", pdate(1996, 7, 5), 1, "ATLAS");
  adams.merchandise = {merchandise_line(4700, 250, 100)};
  adams.services = {LineSpec{4000, 16, 2500, 0, 0}};  // not merchandise: not read
  firm.add_case(adams);
  // Vault, clothing and a cost without a sale under other merchandise:
  // (1000.00 - 365.00) / 1000.00 = 63.50%.
  CaseSpec baker = contract("BAKER ANN", "P-1002", pdate(1996, 8, 20), 1, "ATLAS", "MKL");
  baker.merchandise = {merchandise_line(4720, 900, 300), merchandise_line(4760, 100, 40), merchandise_line(4750, 0, 25)};
  firm.add_case(baker);
  // Merchandise lines of zero only: counted, adds nothing.
  CaseSpec zero = contract("ZERO ZOE", "P-1004", pdate(1996, 9, 2), 1, "ATLAS");
  zero.merchandise = {merchandise_line(4700, 0, 0), merchandise_line(4720, 0, 0)};
  firm.add_case(zero);
  CaseSpec late = contract("LATE LARRY", "P-1009", pdate(1996, 10, 1), 1, "ATLAS");
  late.merchandise = {merchandise_line(4700, 777, 7)};
  firm.add_case(late);
  // Location 1, group Beacon: an alternative container and other
  // merchandise (29.23%); a cost without any sale (margin 0, not averaged).
  CaseSpec carter = contract("CARTER LEE", "P-1003", pdate(1996, 9, 30), 1, "Beacon");
  carter.merchandise = {merchandise_line(4740, 600, 450), merchandise_line(4799, 50, 10)};
  firm.add_case(carter);
  CaseSpec cost = contract("COST CAL", "P-1005", pdate(1996, 9, 15), 1, "Beacon");
  cost.merchandise = {merchandise_line(4700, 0, 80)};
  firm.add_case(cost);
  // Location 2, group MAIN: 51.40%.
  CaseSpec davis = contract("DAVIS RAY", "P-2001", pdate(1996, 7, 15), 2, "MAIN", "SK");
  davis.merchandise = {merchandise_line(4710, 1234.56f, 600)};
  firm.add_case(davis);
}

class PnmerchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    build_firm(firm_);
    ASSERT_TRUE(firm_.build());
  }
  ProgramRun program(const std::string& keys) const {
    return ProgramRun("pnmerch", firm_.dir()).keys(keys).clock("1996-10-15 10:00");
  }
  FirmBuilder firm_;
};

// Location ("" = all), period keys, detail answer, printer, statistics.
std::string dialogue(const std::string& location, const std::string& period, const std::string& detail,
                     const std::string& statistics = "N") {
  return location + "<Enter>" + period + detail + "P" + statistics;
}

TEST_F(PnmerchRun, QuarterAllLocationsInDetail) {
  RunResult r = program(dialogue("", "Q3<Enter>96<Enter>", "D")).run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(r.screen_contains("Ready to print Preneed Merchandise report.")) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "pnmerch_quarter_all.txt"));
}

TEST_F(PnmerchRun, QuarterOneLocationInSummaryWithStatistics) {
  RunResult r = program(dialogue("1", "Q3<Enter>96<Enter>", "S", "Y")).run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "pnmerch_quarter_loc1_summary.txt"));
}

TEST_F(PnmerchRun, RangeOfTheSecondLocation) {
  RunResult r = program(dialogue("2", "R070196<Enter>073196<Enter>", "D")).run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "pnmerch_range.txt"));
}

TEST_F(PnmerchRun, PeriodWithoutContractsPrintsNoPage) {
  RunResult r = program(dialogue("", "M1<Enter>96<Enter>", "D", "x")).run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(r.screen_contains("No records were found to print.")) << r.describe();
  EXPECT_EQ(visible(r.printer), "<SETUP-R><END>");
}

// No message before the period; QUIT at "Looking after" goes on; QUIT at
// a contract's message ends the program with exit status 0.
TEST_F(PnmerchRun, TraceMessages) {
  const std::string keys = dialogue("1", "Q3<Enter>96<Enter>", "D", "");
  // ADAMS, BAKER, ZERO, then "Looking after" for LATE LARRY answered with
  // QUIT, COST CAL (the Beacon group is read by date), CARTER; statistics.
  RunResult r = program(keys + "xxx<F3>xxN").arg("trace").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_FALSE(r.screen_contains("Record too early")) << r.describe();
  EXPECT_TRUE(r.screen_contains("name: ADAMS JOHN-1 group: 'ATLAS' date: 07/05/96 71774")) << r.describe();
  EXPECT_TRUE(r.screen_contains("Looking after: Loc: 2 ATLAS, 10/01/96 Name: LATE LARRY")) << r.describe();
  EXPECT_TRUE(r.screen_contains("name: CARTER LEE-1 group: 'Beacon' date: 09/30/96 71861")) << r.describe();
  RunResult plain = program(keys + "N").run();
  ASSERT_EQ(plain.exit_status, 0) << plain.describe();
  EXPECT_EQ(r.printer, plain.printer);

  RunResult stop = program(keys + "x<F3>").arg("trace").run();
  EXPECT_EQ(stop.exit_status, 0) << stop.describe();
  EXPECT_NE(stop.printer.find("ADAMS JOH "), std::string::npos);
  EXPECT_EQ(stop.printer.find("BAKER ANN"), std::string::npos);
  EXPECT_EQ(stop.printer.find("<END>"), std::string::npos);
}

TEST_F(PnmerchRun, ColumnFileOneLineShortStops) {
  std::string short_dat = kMerchDat;
  short_dat.erase(short_dat.rfind("4700-4799"));
  firm_.add_file("MERCH.DAT", short_dat);
  ASSERT_TRUE(firm_.build());
  RunResult r = program("x").run();
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  EXPECT_TRUE(r.screen_contains("Invalid MERCH.DAT format: not enough lines.")) << r.describe();
  EXPECT_EQ(r.printer, "");
}

// The dialogue's runs above, given as options with no key script.
TEST_F(PnmerchRun, OptionsPrintWhatTheDialoguePrints) {
  struct Case {
    std::vector<std::string> options;
    const char* expected;
  };
  const Case cases[] = {
      {{"--quarter", "1996-Q3"}, "pnmerch_quarter_all.txt"},
      {{"--location", "1", "--quarter", "1996-Q3", "--summary", "--statistics"}, "pnmerch_quarter_loc1_summary.txt"},
      {{"--location", "2", "--from", "1996-07-01", "--to", "1996-07-31", "--detail"}, "pnmerch_range.txt"},
  };
  for (const Case& c : cases) {
    RunResult r = ProgramRun("pnmerch", firm_.dir()).without_key_script().clock("1996-10-15 10:00").args(c.options).run();
    ASSERT_EQ(r.exit_status, 0) << c.expected << r.describe();
    EXPECT_TRUE(MatchesExpectedFile(r.printer, c.expected));
  }
}

}  // namespace
}  // namespace zt::test
