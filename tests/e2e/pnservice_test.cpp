// End-to-end runs of pnservice, the preneed service income summary
// report, against a small firm of two locations (the second counts credits
// as allowances), compared with checked printer files.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/case_specs.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"

namespace zt::test {
namespace {

// One account per column; the credit account 4950 lowers services of
// staff, the credit account 1110 preparation (other); the casket account
// 4720 is motor equipment (other) here, so that its merchandise line shows
// its sale.  Account 4500 is listed nowhere.
const char kSrvceDat[] =
    "; pnservice columns\n"
    "4000\n"
    "4010+4950\n"
    "4020\n"
    "4030+1110\n"
    "4040\n"
    "4050\n"
    "4060\n"
    "4070\n"
    "4080\n"
    "4090\n"
    "4095+4720\n"
    "; total\n"
    "4000-4099+4720+4950+1110+5000\n";

const char kSrvceHst[] =
    "; service profile\n"
    "0,4000-4599/Services\n"
    "650,4000-4599\n"
    "1000,4000-4599\n"
    "3000,4000-4599\n";

void build_firm(FirmBuilder& firm) {
  LocationSpec home;
  home.number = 1;
  home.name = "TEST FUNERAL HOME";
  home.address1 = "100 MAIN ST";
  firm.add_location(home);
  LocationSpec chapel;
  chapel.number = 2;
  chapel.name = "SECOND CHAPEL";
  chapel.credits_as_allowances = true;
  firm.add_location(chapel);
  firm.with_report_printer();
  firm.add_file("SRVCE.DAT", kSrvceDat).add_file("SRVCE.HST", kSrvceHst);

  // Location 1 (credits only from 4900-4999), group ATLAS.
  CaseSpec adams = preneed_contract("ADAMS JOHN", "P-1001", pdate(1996, 7, 5), 1, "ATLAS");
  adams.services = {amount_line(4000, 2500), amount_line(4020, 300), amount_line(4080, 150)};
  LineSpec casket;
  casket.gl_account = 4720;
  casket.sale = 400;
  casket.cost = 999;
  adams.merchandise = {casket};
  adams.cash_advances = {amount_line(5000, 120)};
  adams.credits = {amount_line(4950, 200), amount_line(1110, 1000)};
  firm.add_case(adams);
  // An account that no column lists: still in the sales profile, which
  // counts 675.00 (in the bucket of 1000, not that of 650).
  CaseSpec baker = preneed_contract("BAKER ANN", "P-1002", pdate(1996, 8, 20), 1, "ATLAS", "MKL");
  baker.services = {amount_line(4010, 500), amount_line(4500, 75), amount_line(4070, 100)};
  firm.add_case(baker);
  // Location 2 (every credit is an allowance), group MAIN; a contract
  // without lines.
  CaseSpec davis = preneed_contract("DAVIS RAY", "P-2001", pdate(1996, 7, 15), 2, "MAIN", "SK");
  davis.services = {amount_line(4000, 1000), amount_line(4030, 250), amount_line(4050, 80)};
  davis.credits = {amount_line(1110, 50), amount_line(4950, 30)};
  firm.add_case(davis);
  CaseSpec evans = preneed_contract("EVANS SUE", "P-2002", pdate(1996, 9, 1), 2, "MAIN", "SK");
  firm.add_case(evans);
}

class PnserviceRun : public ::testing::Test {
 protected:
  void SetUp() override {
    build_firm(firm_);
    ASSERT_TRUE(firm_.build());
  }
  ProgramRun program(const std::string& keys) const {
    return ProgramRun("pnservice", firm_.dir()).keys(keys).clock("1996-10-15 10:00");
  }
  FirmBuilder firm_;
};

std::string dialogue(const std::string& location, const std::string& period, const std::string& detail,
                     const std::string& statistics = "N") {
  return location + "<Enter>" + period + detail + "P" + statistics;
}

TEST_F(PnserviceRun, QuarterAllLocationsInDetailWithStatistics) {
  RunResult r = program(dialogue("", "Q3<Enter>96<Enter>", "D", "Y")).run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(r.screen_contains("Ready to print Preneed Service report.")) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "pnservice_quarter_all.txt"));
}

TEST_F(PnserviceRun, MonthOfOneLocationInSummary) {
  RunResult r = program(dialogue("1", "M7<Enter>96<Enter>", "S")).run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "pnservice_month_loc1_summary.txt"));
}

TEST_F(PnserviceRun, RangeTitleAndTrace) {
  // The trace of a selected contract carries the trimmed name and the
  // date's day number; QUIT there ends the run quietly.
  RunResult r = program(dialogue("2", "R070196<Enter>093096<Enter>", "D", "") + "x<F3>").arg("t").run();
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(r.screen_contains("name: DAVIS RAY-2 group: 'MAIN' date: 07/15/96 71784")) << r.describe();
  EXPECT_NE(r.printer.find("Preneed Service Income Summary Report For the Period 07/01/96 to 09/30/96"),
            std::string::npos)
      << visible(r.printer);
  EXPECT_NE(r.printer.find("DAVIS RAY"), std::string::npos);
  EXPECT_EQ(r.printer.find("EVANS SUE"), std::string::npos);
  EXPECT_EQ(r.printer.find("<END>"), std::string::npos);
}

// The dialogue's runs above, given as options with no key script.
TEST_F(PnserviceRun, OptionsPrintWhatTheDialoguePrints) {
  struct Case {
    std::vector<std::string> options;
    const char* expected;
  };
  const Case cases[] = {
      {{"--quarter", "1996-Q3", "--statistics"}, "pnservice_quarter_all.txt"},
      {{"--location", "1", "--month", "1996-07", "--summary"}, "pnservice_month_loc1_summary.txt"},
  };
  for (const Case& c : cases) {
    RunResult r = ProgramRun("pnservice", firm_.dir()).without_key_script().clock("1996-10-15 10:00").args(c.options).run();
    ASSERT_EQ(r.exit_status, 0) << c.expected << r.describe();
    EXPECT_TRUE(MatchesExpectedFile(r.printer, c.expected));
  }
}

}  // namespace
}  // namespace zt::test
