// End-to-end runs of pnsales, the preneed sales summary report, against a
// small firm of two locations, compared with checked printer files.
#include <sys/stat.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/recmgr/data_file.h"
#include "tests/support/case_specs.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"

namespace zt::test {
namespace {

// SALES.DAT: service income 4000-4099, casket 4700-4719 (with the TN
// casket account 4710), vault 4720-4739 (with 4730), other merchandise,
// the subtotal of the four, allowances (4900-4999 and the credit account
// 1150), the two tax accounts, finance charges 4800-4849, cash advances
// 5000-5999, and the total of everything.
const char kSalesDat[] =
    "; pnsales columns\n"
    "4000-4099\n"
    "4700-4719\n"
    "4720-4739\n"
    "4740-4799\n"
    "4000-4099+4700-4799\n"
    "; allowances and discounts\n"
    "4900-4999+1150\n"
    "2030\n"
    "2040\n"
    "4800-4849\n"
    "5000-5999\n"
    "4000-4099+4700-4799+4900-4999+1150+2030+2040+4800-4849+5000-5999\n";

const char kSalesHst[] =
    "; sales profile\n"
    "0,4000-4099/Services\n"
    "1000,4000-4099\n"
    "2500,4000-4099\n"
    "0,4700-4799/Merchandise\n"
    "1000,4700-4799\n"
    "5000,4700-4799\n";

// Location 1 in Tennessee (7% and 2.75% with a 1600.00 limit per article),
// location 2 in Georgia (4%, credits counted as allowances).  Contracts in
// the third quarter of 1996 and just outside it.
void build_firm(FirmBuilder& firm) {
  LocationSpec home;
  home.number = 1;
  home.name = "TEST FUNERAL HOME";
  home.address1 = "100 MAIN ST";
  home.address2 = "NASHVILLE TN";
  home.state = "TN";
  home.tax1_rate = 7.0f;
  home.tax2_rate = 2.75f;
  home.tax2_item_limit = 1600;
  firm.add_location(home);
  LocationSpec chapel;
  chapel.number = 2;
  chapel.name = "SECOND CHAPEL";
  chapel.address1 = "--";
  chapel.state = "GA";
  chapel.tax1_rate = 4.0f;
  chapel.credits_as_allowances = true;
  firm.add_location(chapel);
  firm.with_report_printer();
  firm.add_file("SALES.DAT", kSalesDat).add_file("SALES.HST", kSalesHst);

  // Location 1, group ATLAS: one contract a day before the quarter, two in
  // it, one a day after.
  CaseSpec early = preneed_contract("EARLY EDNA", "P-1000", pdate(1996, 6, 30), 1, "ATLAS");
  early.services = {amount_line(4000, 999, 16)};
  firm.add_case(early);
  CaseSpec adams = preneed_contract("ADAMS JOHN", "P-1001", pdate(1996, 7, 5), 1, "ATLAS");
  adams.comments = "Full funeral plan";
  adams.services = {amount_line(4000, 2500, 16)};
  adams.merchandise = {merchandise_line(4700, 3200, 1500, 0), merchandise_line(4720, 900, 300, 127)};
  adams.cash_advances = {amount_line(5000, 150, 0)};
  adams.credits = {amount_line(4950, 200, 17), amount_line(1110, 1000, 0)};
  firm.add_case(adams);
  CaseSpec baker = preneed_contract("BAKER ANN", "P-1002", pdate(1996, 8, 20), 1, "ATLAS", "MKL");
  baker.service_type = "CR";
  baker.comments = "Cremation";
  baker.services = {amount_line(4000, 1200, 16)};
  baker.merchandise = {merchandise_line(4750, 400.5f, 100, 0)};
  firm.add_case(baker);
  CaseSpec late = preneed_contract("LATE LARRY", "P-1009", pdate(1996, 10, 1), 1, "ATLAS");
  late.services = {amount_line(4000, 777, 16)};
  firm.add_case(late);
  // Location 1, group Beacon: the TN casket and vault accounts, a tax line.
  CaseSpec carter = preneed_contract("CARTER LEE", "P-1003", pdate(1996, 9, 30), 1, "Beacon");
  carter.services = {amount_line(4000, 800, 16), amount_line(2030, 5, 0)};
  carter.merchandise = {merchandise_line(4710, 2000, 900, 0), merchandise_line(4730, 500, 200, 0)};
  firm.add_case(carter);
  // Location 2, group MAIN: service type TW (no computed taxes, the tax
  // line stays), a credit that is an allowance there, finance charges; and
  // a contract without lines.
  CaseSpec davis = preneed_contract("DAVIS RAY", "P-2001", pdate(1996, 7, 15), 2, "MAIN", "SK");
  davis.service_type = "TW";
  davis.services = {amount_line(4000, 1000, 16), amount_line(4800, 50, 0), amount_line(2030, 12.5f, 0)};
  davis.credits = {amount_line(1150, 100, 0)};
  firm.add_case(davis);
  CaseSpec evans = preneed_contract("EVANS SUE", "P-2002", pdate(1996, 9, 1), 2, "MAIN", "SK");
  firm.add_case(evans);
}

class PnsalesRun : public ::testing::Test {
 protected:
  void SetUp() override {
    build_firm(firm_);
    ASSERT_TRUE(firm_.build());
  }
  RunResult run(const std::string& keys, const std::string& clock = "1996-10-15 10:00") const {
    return ProgramRun("pnsales", firm_.dir()).keys(keys).clock(clock).run();
  }
  FirmBuilder firm_;
};

// Location ("" = all), period keys, detail answer, printer, statistics.
std::string dialogue(const std::string& location, const std::string& period, const std::string& detail,
                     const std::string& statistics = "N") {
  return location + "<Enter>" + period + detail + "P" + statistics;
}

TEST_F(PnsalesRun, QuarterAllLocationsInDetail) {
  RunResult r = run(dialogue("", "Q3<Enter>96<Enter>", "D"));
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "pnsales_quarter_all.txt"));
}

TEST_F(PnsalesRun, QuarterOneLocationInSummary) {
  RunResult r = run(dialogue("1", "Q3<Enter>96<Enter>", "S"));
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "pnsales_quarter_loc1_summary.txt"));
}

TEST_F(PnsalesRun, MonthOfOneLocation) {
  RunResult r = run(dialogue("1", "M8<Enter>96<Enter>", "<Enter>"));
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "pnsales_month.txt"));
}

TEST_F(PnsalesRun, YearWithStatistics) {
  RunResult r = run(dialogue("", "Y96<Enter>", "s", "Y"));
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "pnsales_year_statistics.txt"));
}

TEST_F(PnsalesRun, RangeOfTheSecondLocation) {
  RunResult r = run(dialogue("2", "R071596<Enter>090196<Enter>", "D"));
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "pnsales_range.txt"));
}

TEST_F(PnsalesRun, PeriodWithoutContractsPrintsNoPage) {
  RunResult r = run(dialogue("", "M1<Enter>96<Enter>", "D", "x"));
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(r.screen_contains("No records were found to print.")) << r.describe();
  EXPECT_EQ(visible(r.printer), "<SETUP-R><END>");
}

TEST_F(PnsalesRun, QuitAtTheLocationPromptPrintsNothing) {
  RunResult r = run("<F3>");
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(r.printer, "");
}

// A contract without its detail record makes the scan wait for the
// operator in mid-report; a key typed ahead there pauses the printing and
// QUIT aborts it: a form feed and the end string, no totals.
TEST_F(PnsalesRun, QuitWhilePausedAbortsWithoutTotals) {
  CaseSpec ghost = preneed_contract("GHOST GUS", "P-1008", pdate(1996, 9, 2), 1, "ATLAS");
  ghost.with_detail = false;
  firm_.add_case(ghost);
  ASSERT_TRUE(firm_.build());
  // Can't find record..., create? N, Can't find parts..., then ~x pauses.
  RunResult r = run(dialogue("1", "Q3<Enter>96<Enter>", "D", "") + "xNx~x<F3>");
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  EXPECT_TRUE(r.screen_contains("Can't find parts for GHOST GUS - 4")) << r.describe();
  EXPECT_TRUE(r.screen_contains("Printing paused")) << r.describe();
  EXPECT_NE(r.printer.find("ADAMS JOH "), std::string::npos);
  EXPECT_EQ(r.printer.find("Subtotal ("), std::string::npos);
  EXPECT_EQ(r.printer.find("Grand Total"), std::string::npos);
  ASSERT_GE(r.printer.size(), 6u);
  EXPECT_EQ(r.printer.substr(r.printer.size() - 6), "\f<END>");
}

TEST_F(PnsalesRun, ColumnFileOneLineShortStopsBeforeTheDataFiles) {
  std::string short_dat = kSalesDat;
  short_dat.erase(short_dat.rfind("4000-4099+4700"));  // drop the total line
  firm_.add_file("SALES.DAT", short_dat);
  ASSERT_TRUE(firm_.build());
  if (data_on_server()) GTEST_SKIP() << "moves a data file on disk; on the server the firm's files are not there";
  // The data files are made unreadable: opening one would show its own
  // failure instead of the definition file's.
  ASSERT_EQ(std::rename(firm_.path("zt1").c_str(), firm_.path("zt1.away").c_str()), 0);
  RunResult r = run("x");
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  EXPECT_TRUE(r.screen_contains("Invalid SALES.DAT format: not enough lines.")) << r.describe();
  EXPECT_FALSE(r.screen_contains("Error opening")) << r.describe();
  EXPECT_EQ(r.printer, "");
}

// A name as the case header holds it: blank-padded to 30 characters.
std::string padded(std::string name) {
  name.resize(30, ' ');
  return name;
}

TEST_F(PnsalesRun, TraceMessagesWithExactlyOneArgument) {
  const std::string keys = dialogue("1", "Q3<Enter>96<Enter>", "S", "");
  // Too early (EARLY EDNA), ADAMS, BAKER, too late (LATE LARRY), CARTER,
  // then the end of location 1 ends the scan; then the statistics answer.
  RunResult r = ProgramRun("pnsales", firm_.dir()).keys(keys + "xxxxxN").clock("1996-10-15 10:00").arg("t").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(r.screen_contains("Record too early: 06/30/96")) << r.describe();
  // The name is shown in its full 30 characters, blanks included.
  EXPECT_TRUE(r.screen_contains("name: " + padded("ADAMS JOHN") + "-1 group: 'ATLAS' date: 07/05/96"))
      << r.describe();
  EXPECT_TRUE(r.screen_contains("Looking after: Loc: 2 ATLAS, 10/01/96 Name: LATE LARRY")) << r.describe();
  EXPECT_TRUE(r.screen_contains("name: " + padded("CARTER LEE") + "-1 group: 'Beacon' date: 09/30/96"))
      << r.describe();
  // The same report as without the trace.
  RunResult plain = run(keys + "N");
  ASSERT_EQ(plain.exit_status, 0) << plain.describe();
  EXPECT_EQ(r.printer, plain.printer);

  // Two arguments: no trace.
  RunResult two = ProgramRun("pnsales", firm_.dir()).keys(keys + "N").clock("1996-10-15 10:00")
                      .arg("a").arg("b").run();
  ASSERT_EQ(two.exit_status, 0) << two.describe();
  EXPECT_FALSE(two.screen_contains("name: ADAMS")) << two.describe();
  EXPECT_EQ(two.printer, plain.printer);
}

TEST_F(PnsalesRun, QuitAtATraceMessage) {
  const std::string keys = dialogue("1", "Q3<Enter>96<Enter>", "D", "");
  // QUIT at the too-early message ends the scan: the report is finished
  // with nothing in it.
  RunResult early = ProgramRun("pnsales", firm_.dir()).keys(keys + "<F3>x").clock("1996-10-15 10:00").arg("t").run();
  EXPECT_EQ(early.exit_status, 0) << early.describe();
  EXPECT_TRUE(early.screen_contains("No records were found to print.")) << early.describe();
  // QUIT at a contract's message ends the program at once: nothing more is
  // printed, not even the end string.
  RunResult stop = ProgramRun("pnsales", firm_.dir()).keys(keys + "xx<F3>").clock("1996-10-15 10:00").arg("t").run();
  EXPECT_EQ(stop.exit_status, 0) << stop.describe();
  EXPECT_NE(stop.printer.find("ADAMS JOH "), std::string::npos);
  EXPECT_EQ(stop.printer.find("BAKER ANN"), std::string::npos);
  EXPECT_EQ(stop.printer.find("<END>"), std::string::npos);
}

// Under a clock in 2026 the two-digit year 25 is 2025.
TEST_F(PnsalesRun, QuarterOfLastYearUnderA2026Clock) {
  CaseSpec fox = preneed_contract("FOX FELIX", "P-1025", pdate(2025, 11, 3), 1, "ATLAS");
  fox.services = {amount_line(4000, 1500, 16)};
  firm_.add_case(fox);
  CaseSpec next = preneed_contract("GRAY GINA", "P-1026", pdate(2026, 1, 2), 1, "ATLAS");
  next.services = {amount_line(4000, 1, 16)};
  firm_.add_case(next);
  ASSERT_TRUE(firm_.build());
  RunResult r = run(dialogue("1", "Q4<Enter>25<Enter>", "D"), "2026-03-10 09:30");
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "pnsales_2025_quarter.txt"));
}

// The same runs from the command line, with no key script and no screen:
// the printer bytes of the dialogue's runs above.
TEST_F(PnsalesRun, OptionsPrintWhatTheDialoguePrints) {
  struct Case {
    std::vector<std::string> options;
    const char* expected;
  };
  const Case cases[] = {
      {{"--quarter", "1996-Q3", "--detail"}, "pnsales_quarter_all.txt"},
      {{"--quarter=last", "--location=all"}, "pnsales_quarter_all.txt"},  // 1996-10-15: Q3
      {{"--location", "1", "--quarter", "1996-q3", "--summary", "--printer", "1"}, "pnsales_quarter_loc1_summary.txt"},
      {{"--month", "1996-08", "--location", "1", "--no-statistics"}, "pnsales_month.txt"},
      {{"--year", "1996", "--summary", "--statistics"}, "pnsales_year_statistics.txt"},
      {{"--location", "2", "--from", "1996-07-15", "--to", "1996-09-01"}, "pnsales_range.txt"},
  };
  for (const Case& c : cases) {
    RunResult r = ProgramRun("pnsales", firm_.dir()).without_key_script().clock("1996-10-15 10:00").args(c.options).run();
    ASSERT_EQ(r.exit_status, 0) << c.expected << r.describe();
    EXPECT_TRUE(MatchesExpectedFile(r.printer, c.expected)) << c.options.front();
    EXPECT_EQ(r.stderr_text, "");
  }
}

// Four-digit years: 1925 under a clock in 2026 is not the 2025 that the
// two digits typed would give, and "last" counts from the clock.
TEST_F(PnsalesRun, OptionsTakeTheYearInFull) {
  CaseSpec fox = preneed_contract("FOX FELIX", "P-1025", pdate(2025, 11, 3), 1, "ATLAS");
  fox.services = {amount_line(4000, 1500, 16)};
  firm_.add_case(fox);
  CaseSpec old = preneed_contract("OLD OLGA", "P-0925", pdate(1925, 11, 3), 1, "ATLAS");
  old.services = {amount_line(4000, 77, 16)};
  firm_.add_case(old);
  ASSERT_TRUE(firm_.build());
  auto run_with = [&](std::vector<std::string> options) {
    return ProgramRun("pnsales", firm_.dir()).without_key_script().clock("2026-03-10 09:30").args(options).run();
  };
  RunResult r = run_with({"--location", "1", "--quarter", "2025-Q4"});
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "pnsales_2025_quarter.txt"));
  r = run_with({"--location", "1", "--quarter", "last"});
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "pnsales_2025_quarter.txt"));
  r = run_with({"--location", "1", "--from", "1925-11-01", "--to", "1925-11-30"});
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_NE(r.printer.find("OLD OLGA"), std::string::npos) << visible(r.printer);
  EXPECT_EQ(r.printer.find("FOX FELIX"), std::string::npos);
  // February 29, 2000, given in full, under a clock in the 1990s, where the
  // two digits typed would complete to 1900, which had none.
  RunResult leap = ProgramRun("pnsales", firm_.dir())
                       .without_key_script()
                       .clock("1996-10-15 10:00")
                       .args({"--from", "2000-02-29", "--to", "2000-03-01"})
                       .run();
  EXPECT_EQ(leap.exit_status, 0) << leap.describe();
  EXPECT_EQ(leap.stderr_text, "No records were found to print.\n");
  r = run_with({"--location", "1", "--year", "1925"});
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_NE(r.printer.find("OLD OLGA"), std::string::npos);
  EXPECT_NE(r.printer.find("1925"), std::string::npos);
}

// A bad command line: the reason naming the option and the usage line,
// status 2, and the PDF and CSV of the last good run left as they were.
TEST_F(PnsalesRun, BadOptionsTouchNothing) {
  const std::string pdf = firm_.dir() + "/report.pdf";
  const std::string csv = firm_.dir() + "/report.csv";
  ASSERT_TRUE(write_file(pdf, "last month's PDF"));
  ASSERT_TRUE(write_file(csv, "last month's CSV"));
  struct Case {
    std::vector<std::string> options;
    const char* named;  // what the message names
  };
  const Case cases[] = {
      {{"--month", "1996-08", "--colour"}, "--colour"},
      {{"--month", "1996-08", "--month", "1996-09"}, "--month is given twice"},
      {{"--month", "1996-08", "--detail", "--summary"}, "--detail and --summary"},
      {{"--month", "1996-08", "--year", "1996"}, "two periods"},
      {{"--month", "1996-13"}, "--month 1996-13"},
      {{"--month", "96-08"}, "--month 96-08"},
      {{"--from", "1996-08-01", "--to", "1996-07-31"}, "--to 1996-07-31 is before"},
      {{"--from", "1996-02-30", "--to", "1996-03-31"}, "--from 1996-02-30"},
      {{"--from", "1996-08-01"}, "--from needs --to"},
      {{"--year", "1799"}, "--year 1799"},
      {{"--location", "3", "--month", "1996-08"}, "--location 3"},  // the firm has two
      {{"--location", "0", "--month", "1996-08"}, "--location 0"},
      {{"--printer", "6", "--month", "1996-08"}, "--printer 6"},
      {{"--location", "1"}, "no period"},
      {{"--month", "1996-08", "--counselor", "ABC"}, "--counselor"},  // arcollect's
      {{"--month", "1996-08", "--ar"}, "--ar"},                        // the at-need reports'
      {{"--month", "1996-08", "stray"}, "stray"},
      {{"--month"}, "--month needs a value"},
      {{"--detail=yes", "--month", "1996-08"}, "--detail takes no value"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--output", "pdf:" + pdf, "--csv", csv});
    RunResult r = ProgramRun("pnsales", firm_.dir()).without_key_script().args(options).run();
    EXPECT_EQ(r.exit_status, 2) << c.named << r.describe();
    EXPECT_NE(r.stderr_text.find(c.named), std::string::npos) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("\nUsage: pnsales"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(read_file(pdf), "last month's PDF") << c.named;
    EXPECT_EQ(read_file(csv), "last month's CSV") << c.named;
    EXPECT_EQ(r.printer, "") << c.named;
  }
}

// A printer fault without an operator ends the run at once with the
// port's reason; nothing waits at the printer error prompt.
TEST_F(PnsalesRun, PrinterFaultEndsARunOnOptions) {
  RunResult r = ProgramRun("pnsales", firm_.dir())
                    .without_key_script()
                    .timeout(10)
                    .args({"--quarter", "1996-Q3", "--output", firm_.dir() + "/no/such/folder/report.txt"})
                    .run();
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  EXPECT_NE(r.stderr_text.find("LPT1"), std::string::npos) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("No such file or directory"), std::string::npos) << r.stderr_text;
}

// Without an operator a start-up failure is one line of standard error
// and status 1; the run waits for nothing.
TEST_F(PnsalesRun, StartUpFailureOnOptionsIsALineOfStandardError) {
  std::string short_dat = kSalesDat;
  short_dat.erase(short_dat.rfind("4000-4099+4700"));  // drop the total line
  firm_.add_file("SALES.DAT", short_dat);
  ASSERT_TRUE(firm_.build());
  RunResult r = ProgramRun("pnsales", firm_.dir()).without_key_script().timeout(10).args({"--month", "1996-08"}).run();
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  EXPECT_EQ(r.stderr_text, "Invalid SALES.DAT format: not enough lines.\n");
  EXPECT_EQ(r.printer, "");
}

// Without an operator a CSV that cannot be written is a failure before
// the report: its reason on standard error, status 1, nothing printed and
// the previous PDF as it was.  From cron a report without its CSV must not
// pass for a success.  The same for arcollect's own run sequence.
TEST_F(PnsalesRun, CsvThatCannotBeWrittenEndsARunOnOptions) {
  const std::string pdf = firm_.dir() + "/report.pdf";
  ASSERT_TRUE(write_file(pdf, "last month's PDF"));
  const std::string folder = firm_.dir() + "/a folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  struct Case {
    const char* program;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"pnsales", {"--quarter", "1996-Q3"}},
      {"arcollect", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--output", "pdf:" + pdf, "--csv", folder});
    RunResult r = ProgramRun(c.program, firm_.dir()).without_key_script().timeout(10).args(options).run();
    EXPECT_FALSE(r.timed_out) << c.program;
    EXPECT_EQ(r.exit_status, 1) << c.program << r.describe();
    EXPECT_NE(r.stderr_text.find("Can't write the CSV file " + folder + ": it is a directory"), std::string::npos)
        << c.program << r.stderr_text;
    EXPECT_EQ(read_file(pdf), "last month's PDF") << c.program;
  }
}

// Nothing found: the message on standard error, status 0.
TEST_F(PnsalesRun, NothingFoundOnOptions) {
  RunResult r = ProgramRun("pnsales", firm_.dir()).without_key_script().args({"--month", "1996-01"}).run();
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(r.stderr_text, "No records were found to print.\n");
  EXPECT_EQ(visible(r.printer), "<SETUP-R><END>");
}

// As cron starts it: only PATH, ZTREST and the firm's settings, no
// terminal, last month's report as a PDF and a CSV.
TEST_F(PnsalesRun, CronStyleRunWritesPdfAndCsv) {
  const std::string pdf = firm_.dir() + "/pnsales.pdf";
  const std::string csv = firm_.dir() + "/pnsales.csv";
  RunResult r = ProgramRun("pnsales", firm_.dir())
                    .without_key_script()
                    .unset("ZTLPT1")
                    .unset("ZTLPT2")
                    .unset("ZTLPT3")
                    .clock("1996-09-01 06:00")
                    .args({"--month", "last", "--output", "pdf:" + pdf, "--csv", csv})
                    .run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(read_file(pdf).substr(0, 5), "%PDF-");
  EXPECT_NE(read_file(csv).find("BAKER ANN"), std::string::npos) << read_file(csv);  // August 1996
  EXPECT_EQ(read_file(csv).find("ADAMS JOHN"), std::string::npos);                 // July
}

}  // namespace
}  // namespace zt::test
