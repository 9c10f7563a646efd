// End-to-end runs of the three at-need summary reports (vestrasales,
// cashadv, srvincome) against small firms, with and without the A/R
// transactions of the period, compared with checked printer files.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/recmgr/data_file.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"
#include "tests/support/sort_guard.h"
#include "util/text.h"

namespace zt::test {
namespace {

// Whether the data file is there, on disk or on the database server.
bool file_exists(const std::string& path) {
  bool exists = false;
  return data_file_exists(path, &exists) == 0 && exists;
}

// The dialogue up to the printer: the A/R answer, all locations (or the
// number), March 1996, [detail or summary,] the current printer.
std::string dialogue(const std::string& ar, const std::string& location = "",
                     const std::string& detail = "") {
  return ar + location + "<Enter>M3<Enter>96<Enter>" + detail + "P";
}

// VESTRA.DAT: the Sales Total takes every sale and cash advance account;
// the other columns their own account (Service also the allowances 4950).
const char kVestraDat[] =
    "; Vestra columns\n"
    "3000-3899+4500\n2135\n3050\n4050\n3060\n3070+4950\n3100\n4100\n3150\n4150\n"
    "3200\n4200\n3250\n4250\n3300\n4300\n3800\n4500\n";
const char kVestraHst[] = "0,3000-3999/Sales\n1000,3000-3999\n5000,3000-3999\n";

CaseSpec at_need(const std::string& name, const std::string& number, PackedDate date,
                 const std::string& group, int location = 1, char type = 'R') {
  CaseSpec c;
  c.record_type = type;
  c.name = name;
  c.account = number;
  c.case_date = date;
  c.group = group;
  c.location = location;
  c.director = "JD";
  c.service_type = "TR";
  return c;
}

ArSpec tx(const std::string& name, const std::string& number, PackedDate date,
          const std::string& text, float amount, int gl) {
  ArSpec a;
  a.name = name;
  a.account = number;
  a.date = date;
  a.description = text;
  a.amount = amount;
  a.gl_account = gl;
  return a;
}

LocationSpec location(int number, const std::string& name, const std::string& address) {
  LocationSpec l;
  l.number = number;
  l.name = name;
  l.address1 = address;
  return l;
}

// Location 1 with two groups that differ only in letter case, cases before,
// inside and after March 1996, an unlisted case, a group and a location
// that exist only in A/R transactions.
void build_vestra_firm(FirmBuilder& firm) {
  firm.with_defaults();
  firm.add_location(location(2, "EAST CHAPEL", "4 OAK AVE"));
  firm.add_file("VESTRA.DAT", kVestraDat).add_file("VESTRA.HST", kVestraHst);

  // Service, a casket (sale and cost), a cost-only merchandise line, a cash
  // advance, an allowance, a tax; the comments and the C of the D column.
  CaseSpec adams = at_need("ADAMS", "96-001", pdate(1996, 3, 5), "CHAPEL");
  adams.service_type = "SF";
  adams.d_code = "2";
  adams.comments = "FAMILY PLOT";
  adams.tax1_amount = 96.004;
  adams.services = {{3070, 0, 1500.00f}};
  adams.merchandise = {{3050, 0, 0, 800.00f, 2400.00f}, {4050, 0, 0, 50.00f, 100.00f}};
  adams.cash_advances = {{4500, 0, 250.00f}};
  adams.credits = {{4950, 0, 100.00f}, {1150, 0, 500.00f}};
  firm.add_case(adams)
      .add_ar(tx("ADAMS", "96-001", pdate(1996, 3, 10), "LATE FEE", 25.00f, 3800))
      .add_ar(tx("ADAMS", "96-001", pdate(1996, 3, 12), "PAYMENT", -300.00f, 1110))
      .add_ar(tx("ADAMS", "96-001", pdate(1996, 3, 15), "NOTE ONLY", 5.00f, 9999));
  // Not a listed record type: its transaction waits for the group's section.
  firm.add_case(at_need("BAKER", "96-002", pdate(1996, 3, 7), "CHAPEL", 1, 'P'))
      .add_ar(tx("BAKER", "96-002", pdate(1996, 3, 8), "RENTAL", 75.00f, 3060));
  // Before the period (the scan jumps to March), and its March transaction.
  firm.add_case(at_need("CLARK", "96-003", pdate(1996, 2, 20), "CHAPEL"))
      .add_ar(tx("CLARK", "96-003", pdate(1996, 3, 2), "FLOWERS", 40.00f, 3250));
  // Only the taxes; a P in the S column and an I in the D column.
  CaseSpec davis = at_need("DAVIS", "96-004", pdate(1996, 3, 20), "CHAPEL");
  davis.p_marker = true;
  davis.d_code = "\x01";  // stored as the plain value, not the digit
  davis.tax1_amount = 30.00;
  davis.tax2_amount = 12.50;
  firm.add_case(davis);
  // After the period: the scan goes on with the next group.
  firm.add_case(at_need("EVANS", "96-005", pdate(1996, 4, 2), "CHAPEL"));
  firm.add_case(at_need("FOX", "96-006", pdate(2001, 1, 5), "CHAPEL"));
  // The same group name in other letters: a group of its own here.
  CaseSpec hill = at_need("HILL", "96-007", pdate(1996, 3, 9), "Chapel");
  hill.service_type = "SC";
  hill.services = {{3300, 0, 19.99f}};
  firm.add_case(hill);
  // A group with nothing but A/R transactions.
  firm.add_case(at_need("IVES", "96-008", pdate(1995, 11, 2), "SHOP"))
      .add_ar(tx("IVES", "96-008", pdate(1996, 3, 30), "URN", 150.00f, 3150));
  // A location with nothing but A/R transactions.
  firm.add_case(at_need("JONES", "96-009", pdate(1995, 12, 1), "EAST", 2))
      .add_ar(tx("JONES", "96-009", pdate(1996, 3, 31), "MARKER", 600.00f, 3200))
      .add_ar(tx("JONES", "96-009", pdate(1996, 4, 1), "APRIL", 1.00f, 3200));
  ASSERT_TRUE(firm.build());
}

TEST(Vestrasales, WithAndWithoutArDetail) {
  FirmBuilder firm;
  build_vestra_firm(firm);
  RunResult r = ProgramRun("vestrasales", firm.dir()).keys(dialogue("Y") + "N").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "vestrasales_ar.txt"));
  EXPECT_FALSE(file_exists(firm.path("arsort.tmp")));

  r = ProgramRun("vestrasales", firm.dir()).keys(dialogue("n") + "N").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "vestrasales_plain.txt"));
}

// CSHDV.DAT and SRVCE.DAT: one account per column, a merchandise account
// in Other, and the Total over all of them.
const char kTwelveDat[] =
    "4510\n4520\n4530\n4540\n4550\n4560\n4570\n4580\n4590\n4600\n4610+3050\n"
    "; the total\n4510-4610+3050\n";
const char kTwelveHst[] = "0,4500-4699/Advances\n100,4500-4699\n1000,4500-4699\n";

// Two groups whose names differ only in letter case (one group here), an
// unlisted case whose transaction waits for the group's section, and a
// group that exists only in A/R transactions.
void build_twelve_firm(FirmBuilder& firm) {
  firm.with_defaults();
  firm.add_file("CSHDV.DAT", kTwelveDat).add_file("CSHDV.HST", kTwelveHst);
  firm.add_file("SRVCE.DAT", kTwelveDat).add_file("SRVCE.HST", kTwelveHst);
  CaseSpec adams = at_need("ADAMS", "96-001", pdate(1996, 3, 5), "WEST");
  adams.cash_advances = {{4510, 0, 300.00f}, {4520, 0, 45.50f}};
  adams.merchandise = {{3050, 0, 0, 60.00f, 100.00f}};  // the sale only
  adams.services = {{3070, 0, 500.00f}};                // feeds no column
  adams.tax1_amount = 20.00;                            // not in these reports
  firm.add_case(adams).add_ar(tx("ADAMS", "96-001", pdate(1996, 3, 10), "FLORIST", 75.00f, 4530));
  CaseSpec baker = at_need("BAKER", "96-002", pdate(1996, 3, 6), "West");
  baker.cash_advances = {{4570, 0, 100.00f}};
  firm.add_case(baker);
  firm.add_case(at_need("CLARK", "96-003", pdate(1996, 3, 1), "WEST", 1, 'X'))
      .add_ar(tx("CLARK", "96-003", pdate(1996, 3, 11), "NOTICE", 20.00f, 4520));
  firm.add_case(at_need("DOWNS", "96-004", pdate(1996, 1, 1), "ZED", 1, 'P'))
      .add_ar(tx("DOWNS", "96-004", pdate(1996, 3, 20), "ESCORT", 10.00f, 4600));
  ASSERT_TRUE(firm.build());
}

TEST(Cashadv, DetailAndSummaryWithAndWithoutArDetail) {
  FirmBuilder firm;
  build_twelve_firm(firm);
  struct Case { const char* keys; const char* expected; };
  for (const Case& c : {Case{"Y|D", "cashadv_ar.txt"}, Case{"N|<Enter>", "cashadv_plain.txt"},
                        Case{"Y|s", "cashadv_summary_ar.txt"}}) {
    std::string keys = c.keys;
    RunResult r = ProgramRun("cashadv", firm.dir())
                      .keys(dialogue(keys.substr(0, 1), "", keys.substr(2)) + "N")
                      .run();
    ASSERT_EQ(r.exit_status, 0) << c.expected << r.describe();
    EXPECT_TRUE(MatchesExpectedFile(r.printer, c.expected));
    EXPECT_FALSE(file_exists(firm.path("arsort.tmp")));
  }
}

TEST(Srvincome, WithAndWithoutArDetail) {
  FirmBuilder firm;
  build_twelve_firm(firm);
  RunResult r = ProgramRun("srvincome", firm.dir()).keys(dialogue("Y", "1", "D") + "N").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "srvincome_ar.txt"));
  r = ProgramRun("srvincome", firm.dir()).keys(dialogue("N", "", "S") + "N").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "srvincome_summary.txt"));
}

TEST(Vestrasales, TraceShowsTheJumpsOfTheScan) {
  FirmBuilder firm;
  build_vestra_firm(firm);
  // Four messages: ADAMS, DAVIS, the jump after EVANS, HILL.  FOX, after
  // EVANS in its group, is never read; IVES and JONES jump to the period.
  RunResult r = ProgramRun("vestrasales", firm.dir()).arg("trace").keys(dialogue("N") + "abcdN").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(r.screen_contains("-1 group: 'CHAPEL' date: 03/05/96"));
  EXPECT_TRUE(r.screen_contains("Looking after: Loc: 2 CHAPEL, 04/02/96 Name: EVANS"));
  EXPECT_FALSE(r.screen_contains("FOX"));
  EXPECT_FALSE(r.screen_contains("IVES"));
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "vestrasales_plain.txt"));

  // QUIT at a case's trace message ends the run quietly, the sort file gone.
  r = ProgramRun("vestrasales", firm.dir()).arg("trace").keys(dialogue("Y") + "<F3>").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(r.printer, "<SETUP-R>");
  EXPECT_FALSE(file_exists(firm.path("arsort.tmp")));
}

// The listed cases of a firm with two locations and four groups: before,
// inside and after March 1996, two of them on the same date.
void add_listed_cases(FirmBuilder& firm) {
  firm.with_defaults();
  firm.add_location(location(2, "EAST CHAPEL", "4 OAK AVE"));
  firm.add_file("VESTRA.DAT", kVestraDat).add_file("VESTRA.HST", kVestraHst);
  firm.add_case(at_need("EARLY", "96-100", pdate(1996, 2, 10), "ALPHA"));
  CaseSpec able = at_need("ABLE", "96-101", pdate(1996, 3, 2), "ALPHA");
  able.services = {{3070, 0, 100.00f}};
  firm.add_case(able);
  CaseSpec baker = at_need("BAKER", "96-102", pdate(1996, 3, 15), "ALPHA", 1, 'S');
  baker.services = {{3100, 0, 20.00f}};
  firm.add_case(baker);
  firm.add_case(at_need("LATE", "96-103", pdate(1996, 4, 20), "ALPHA"));
  firm.add_case(at_need("CHASE", "96-104", pdate(1996, 3, 1), "BRAVO"));
  firm.add_case(at_need("DAWSON", "96-105", pdate(1996, 3, 31), "BRAVO", 1, 'T'));
  firm.add_case(at_need("ELLIS", "96-106", pdate(1996, 3, 31), "BRAVO", 1, 'A'));
  firm.add_case(at_need("FINCH", "96-107", pdate(1996, 3, 20), "DELTA"));
  CaseSpec grant = at_need("GRANT", "96-108", pdate(1996, 3, 3), "ALPHA", 2);
  grant.services = {{3070, 0, 7.00f}};
  firm.add_case(grant);
  firm.add_case(at_need("HOLT", "96-109", pdate(1996, 5, 5), "ALPHA", 2, 'B'));
}

// Cases of types the reports do not list, in among them: undated, before,
// inside and after the period, on a listed case's date, ahead of a listed
// case after the period, and a group of nothing else.
void add_unlisted_cases(FirmBuilder& firm) {
  struct Unlisted { const char* group; int location; PackedDate date; char type; };
  const Unlisted cases[] = {
      {"ALPHA", 1, 0, 'P'},
      {"ALPHA", 1, pdate(1995, 6, 1), 'P'},
      {"ALPHA", 1, pdate(1996, 2, 28), 'X'},
      {"ALPHA", 1, pdate(1996, 3, 10), 'P'},
      {"ALPHA", 1, pdate(1996, 4, 1), 'P'},
      {"BRAVO", 1, pdate(1996, 1, 5), 'P'},
      {"BRAVO", 1, pdate(1996, 3, 31), 'P'},
      {"BRAVO", 1, pdate(1997, 1, 1), 'X'},
      {"CHARLIE", 1, pdate(1995, 1, 1), 'P'},
      {"CHARLIE", 1, pdate(1996, 3, 5), 'P'},
      {"CHARLIE", 1, pdate(1996, 6, 1), 'P'},
      {"DELTA", 1, 0, 'P'},
      {"ALPHA", 2, pdate(1995, 12, 1), 'P'},
      {"ALPHA", 2, pdate(1996, 4, 2), 'P'},
  };
  int n = 0;
  for (const Unlisted& u : cases) {
    const std::string number = std::to_string(++n);
    firm.add_case(at_need("OTHER" + number, "PN-" + number, u.date, u.group, u.location, u.type));
  }
}

// The scan's date jumps taken at cases of other types must pass only what
// it would have passed reading on: the same cases in the same order, and
// with the trace the same messages.
TEST(Vestrasales, CasesOfOtherTypesLeaveTheReportAsItIs) {
  FirmBuilder plain, mixed;
  add_listed_cases(plain);
  add_listed_cases(mixed);
  add_unlisted_cases(mixed);
  ASSERT_TRUE(plain.build());
  ASSERT_TRUE(mixed.build());

  RunResult expected = ProgramRun("vestrasales", plain.dir()).keys(dialogue("n") + "N").run();
  ASSERT_EQ(expected.exit_status, 0) << expected.describe();
  size_t at = 0;
  for (const char* name : {"ABLE", "BAKER", "CHASE", "DAWSON", "ELLIS", "FINCH", "GRANT"}) {
    size_t found = expected.printer.find(name, at);
    ASSERT_NE(found, std::string::npos) << name << " missing or out of order";
    at = found;
  }
  for (const char* name : {"EARLY", "LATE", "HOLT", "OTHER"}) EXPECT_EQ(expected.printer.find(name), std::string::npos);

  RunResult r = ProgramRun("vestrasales", mixed.dir()).keys(dialogue("n") + "N").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(r.printer, expected.printer);

  // Seven listed cases and two jumps past the period, one of them behind a
  // case of another type.
  r = ProgramRun("vestrasales", mixed.dir()).arg("trace").keys(dialogue("n") + "abcdefghiN").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(r.screen_contains("Looking after: Loc: 2 ALPHA, 04/20/96 Name: LATE"));
  EXPECT_TRUE(r.screen_contains("Looking after: Loc: 3 ALPHA, 05/05/96 Name: HOLT"));
  EXPECT_EQ(r.printer, expected.printer);
}

// More listed cases than one block of the scan holds, among cases of
// other types, two without a detail and some with transactions: the run
// that reads the period a block ahead prints what the run with the trace
// prints, which handles every case before it reads the next.
TEST(Vestrasales, BlocksOfCasesPrintAsCaseByCase) {
  FirmBuilder firm;
  add_listed_cases(firm);
  add_unlisted_cases(firm);
  for (int i = 0; i < 90; ++i) {
    const std::string number = strprintf("96-%03d", 200 + i);
    CaseSpec c = at_need(strprintf("BLOCK%02d", i), number, pdate(1996, 3, 1 + i % 31), i < 70 ? "ALPHA" : "BRAVO",
                         1, "RSABT"[i % 5]);
    c.services = {{3070, 0, static_cast<float>(i + 1)}};
    c.with_detail = i != 63 && i != 64;
    firm.add_case(c);
    if (i % 7 == 0) firm.add_ar(tx(c.name, number, pdate(1996, 3, 10), "BLOCK", 2.50f, 3100));
  }
  ASSERT_TRUE(firm.build());
  // Each case without a detail: its message, no to creating one, the
  // message that its parts are missing.
  RunResult blocks = ProgramRun("vestrasales", firm.dir()).keys(dialogue("Y") + "aaaaaaN").run();
  ASSERT_EQ(blocks.exit_status, 0) << blocks.describe();
  EXPECT_TRUE(blocks.screen_contains("Can't find parts for BLOCK63"));
  EXPECT_TRUE(blocks.screen_contains("Can't find parts for BLOCK64"));
  // The trace adds a message for every listed case and every jump past
  // the period.
  RunResult single =
      ProgramRun("vestrasales", firm.dir()).arg("trace").keys(dialogue("Y") + std::string(113, 'a') + "N").run();
  ASSERT_EQ(single.exit_status, 0) << single.describe();
  EXPECT_NE(blocks.printer.find("BLOCK89"), std::string::npos);
  EXPECT_EQ(blocks.printer, single.printer);
}

TEST(Vestrasales, TransactionWithoutCaseStopsTheRun) {
  FirmBuilder firm;
  build_vestra_firm(firm);
  firm.add_ar(tx("NOBODY", "96-999", pdate(1996, 3, 3), "LOST", 1.00f, 3070));
  ASSERT_TRUE(firm.build());
  RunResult r = ProgramRun("vestrasales", firm.dir()).keys(dialogue("Y") + "xx").run();
  ASSERT_EQ(r.exit_status, 1) << r.describe();  // the gathering failed
  EXPECT_TRUE(r.screen_contains("Can't find NOBODY" + std::string(24, ' ') + " in " + firm.path("zt1") + " - 4"));
  EXPECT_TRUE(r.screen_contains("Error ending scan of " + firm.path("ar") + " - 4"));
  EXPECT_EQ(r.printer, "<SETUP-R>");
  EXPECT_FALSE(file_exists(firm.path("arsort.tmp")));
}

// One case with one transaction in the period, so that the scan looks for
// a waiting key once.  Keys typed ahead meet the printer's set-up string
// first (a pause that the next key ends), then the scan, then the body.
void build_one_transaction_firm(FirmBuilder& firm) {
  firm.with_defaults();
  firm.add_file("VESTRA.DAT", kVestraDat).add_file("VESTRA.HST", kVestraHst);
  CaseSpec adams = at_need("ADAMS", "96-001", pdate(1996, 3, 5), "CHAPEL");
  adams.services = {{3070, 0, 1500.00f}};
  firm.add_case(adams).add_ar(tx("ADAMS", "96-001", pdate(1996, 3, 10), "LATE FEE", 25.00f, 3800));
  ASSERT_TRUE(firm.build());
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A report printer whose set-up string is one character: a pause at it,
// once resumed, has sent the whole string (the keyboard is asked again
// only before the character after it), so the next key typed ahead
// reaches the step after the printer selection.
void use_one_character_setup(FirmBuilder& firm) {
  PrinterDefSpec p;
  p.setup[2] = "S";
  p.end = "<END>";
  firm.set_printer(0, p);
}

TEST(Vestrasales, QuitAtTheArPause) {
  FirmBuilder firm;
  build_one_transaction_firm(firm);
  use_one_character_setup(firm);
  ASSERT_TRUE(firm.build());
  RunResult r = ProgramRun("vestrasales", firm.dir()).keys(dialogue("Y") + "~ab~c<F3>").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(r.screen_contains("Paused.  Press F3:QUIT to stop, any other to continue."));
  EXPECT_EQ(r.printer, "S");
  EXPECT_FALSE(file_exists(firm.path("arsort.tmp")));
}

TEST(Vestrasales, AbortWhilePrintingLeavesTheSortFileForTheNextRun) {
  FirmBuilder firm;
  build_one_transaction_firm(firm);
  use_one_character_setup(firm);
  ASSERT_TRUE(firm.build());
  RunResult r = ProgramRun("vestrasales", firm.dir()).keys(dialogue("Y") + "~ab~cd~e<F3>").run();
  ASSERT_EQ(r.exit_status, 1) << r.describe();
  EXPECT_TRUE(r.screen_contains("Paused.  Press F3:QUIT to stop, any other to continue."));
  EXPECT_EQ(count_of(r.printer, "LATE FEE"), 0u);
  // On the database server the sort file was the run's own on its machine,
  // gone with the run.
  EXPECT_EQ(file_exists(firm.path("arsort.tmp")), run_files_with_firm());

  // The next run re-creates it: the transaction is printed once.
  r = ProgramRun("vestrasales", firm.dir()).keys(dialogue("Y") + "N").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(count_of(r.printer, "LATE FEE"), 1u);
  EXPECT_FALSE(file_exists(firm.path("arsort.tmp")));
}

TEST(Vestrasales, SecondRunWaitsForTheSortFileOfTheFirst) {
  FirmBuilder firm;
  build_vestra_firm(firm);
  // Another workstation's run holds the sort file of the same directory.
  ASSERT_TRUE(write_file(firm.path("arsort.tmp"), "the other run's file"));
  OtherRunGuard other(firm.path("arsort.tmp"));
  ASSERT_TRUE(other.held());
  RunResult r = ProgramRun("vestrasales", firm.dir()).keys(dialogue("Y") + "x<F3>").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(r.screen_contains(firm.path("arsort.tmp") + " busy, press any key to continue or QUIT to abort."));
  EXPECT_EQ(r.printer, "<SETUP-R>");
  EXPECT_EQ(read_file(firm.path("arsort.tmp")), "the other run's file");

  // Once the other run has ended, the report runs over a fresh file.
  other.release();
  r = ProgramRun("vestrasales", firm.dir()).keys(dialogue("Y") + "N").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "vestrasales_ar.txt"));
  EXPECT_FALSE(file_exists(firm.path("arsort.tmp")));
}

TEST(Cashadv, NoCaseListedPrintsNothing) {
  FirmBuilder firm;
  firm.with_defaults();
  firm.add_file("CSHDV.DAT", kTwelveDat).add_file("CSHDV.HST", kTwelveHst);
  firm.add_case(at_need("CLARK", "96-003", pdate(1996, 3, 1), "WEST", 1, 'X'))
      .add_ar(tx("CLARK", "96-003", pdate(1996, 3, 11), "NOTICE", 20.00f, 4520));
  ASSERT_TRUE(firm.build());
  RunResult r = ProgramRun("cashadv", firm.dir()).keys(dialogue("Y", "", "D") + "x").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(r.screen_contains("No records were found to print."));
  EXPECT_EQ(r.printer, "<SETUP-R><END>");
  EXPECT_FALSE(file_exists(firm.path("arsort.tmp")));
}

// The printed pages as the paper shows them: rows of text, a carriage
// return moving back to the margin and blanks printing nothing.
std::vector<std::vector<std::string>> paper(const std::string& printer) {
  std::vector<std::vector<std::string>> pages(1);
  size_t row = 0, col = 0;
  for (char ch : printer) {
    if (ch == '\r') { col = 0; continue; }
    if (ch == '\n') { ++row; continue; }
    if (ch == '\f') { pages.emplace_back(); row = col = 0; continue; }
    auto& page = pages.back();
    if (page.size() <= row) page.resize(row + 1);
    std::string& line = page[row];
    if (line.size() <= col) line.resize(col + 1, ' ');
    if (ch != ' ') line[col] = ch;
    ++col;
  }
  return pages;
}

std::string page_line(const std::vector<std::vector<std::string>>& pages, size_t page, size_t row) {
  if (page >= pages.size() || row >= pages[page].size()) return "<none>";
  std::string line = pages[page][row];
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

TEST(Vestrasales, PageBreaksAt57ForHeadingsAnd60ForLines) {
  FirmBuilder firm;
  firm.with_defaults();
  firm.add_file("VESTRA.DAT", kVestraDat).add_file("VESTRA.HST", kVestraHst);
  // Group A's 39 cases end on line 52; its subtotal leaves group B's
  // heading on line 56, past 57 with its two lines: a new page.  Group B's
  // 47th case fills line 60, so the 48th starts page 3.
  auto add = [&firm](const char* group, int n) {
    for (int i = 1; i <= n; ++i) {
      CaseSpec c = at_need(strprintf("%s%02d", group, i), strprintf("%s-%02d", group, i), pdate(1996, 3, 2), group);
      c.services = {{3070, 0, 10.00f}};
      firm.add_case(c);
    }
  };
  add("A", 39);
  add("B", 48);
  ASSERT_TRUE(firm.build());
  RunResult r = ProgramRun("vestrasales", firm.dir()).keys(dialogue("N") + "N").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  auto pages = paper(r.printer);
  ASSERT_EQ(pages.size(), 4u);  // the last holds the end string
  EXPECT_EQ(page_line(pages, 0, 52).substr(0, 13), " A39       A-");
  EXPECT_EQ(page_line(pages, 0, 54), "    Group Subtotal ( 39 Calls)" + std::string(11, ' ') + "390.00" +
                                         std::string(44, ' ') + "390.00");
  EXPECT_EQ(pages[0].size(), 55u);
  EXPECT_EQ(page_line(pages, 1, 11), " Location 1: TEST FUNERAL HOME");
  EXPECT_EQ(page_line(pages, 1, 12), "    Group: 'B'");
  EXPECT_EQ(page_line(pages, 1, 14).substr(0, 4), " B01");
  EXPECT_EQ(page_line(pages, 1, 60).substr(0, 4), " B47");
  EXPECT_EQ(page_line(pages, 2, 11), " Location 1: TEST FUNERAL HOME");
  EXPECT_EQ(page_line(pages, 2, 12), "    Group: 'B'");
  EXPECT_EQ(page_line(pages, 2, 14).substr(0, 4), " B48");
}

// One location chosen: vestrasales names it by its first address line in
// the header, where the other reports show its name.
TEST(Vestrasales, OneLocationIsNamedByItsAddress) {
  FirmBuilder firm;
  build_vestra_firm(firm);
  CaseSpec king = at_need("KING", "96-010", pdate(1996, 3, 3), "EAST", 2);
  king.services = {{3070, 0, 10.00f}};
  firm.add_case(king);
  ASSERT_TRUE(firm.build());
  RunResult r = ProgramRun("vestrasales", firm.dir()).keys(dialogue("Y", "2") + "N").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  auto pages = paper(r.printer);
  EXPECT_EQ(page_line(pages, 0, 2), std::string(104, ' ') + "For Location 2: 4 OAK AVE");
  EXPECT_EQ(page_line(pages, 0, 11), " Location 2: EAST CHAPEL, 4 OAK AVE");
  EXPECT_EQ(page_line(pages, 0, 14).substr(0, 23), " KING      96-010 03/03");
  // The location's own transaction follows in its group's section.
  EXPECT_EQ(page_line(pages, 0, 17).substr(0, 26), " 96-009 JONES        03/31");
  EXPECT_EQ(r.printer.find("ADAMS"), std::string::npos);
}

// The dialogue's runs above, given as options with no key script: the A/R
// question, the period and the detail question of each at-need report.
TEST(AtneedOptions, PrintWhatTheDialoguePrints) {
  FirmBuilder vestra, twelve;
  build_vestra_firm(vestra);
  build_twelve_firm(twelve);
  struct Case {
    const char* program;
    const FirmBuilder* firm;
    std::vector<std::string> options;
    const char* expected;
  };
  const Case cases[] = {
      {"vestrasales", &vestra, {"--ar", "--month", "1996-03"}, "vestrasales_ar.txt"},
      {"vestrasales", &vestra, {"--month", "1996-03", "--no-ar", "--no-statistics"}, "vestrasales_plain.txt"},
      {"cashadv", &twelve, {"--ar", "--month", "1996-03", "--detail"}, "cashadv_ar.txt"},
      {"cashadv", &twelve, {"--month", "1996-03"}, "cashadv_plain.txt"},
      {"cashadv", &twelve, {"--ar", "--month", "1996-03", "--summary"}, "cashadv_summary_ar.txt"},
      {"srvincome", &twelve, {"--ar", "--location", "1", "--month", "1996-03"}, "srvincome_ar.txt"},
      {"srvincome", &twelve, {"--no-ar", "--location", "all", "--month", "1996-03", "--summary"}, "srvincome_summary.txt"},
  };
  for (const Case& c : cases) {
    RunResult r = ProgramRun(c.program, c.firm->dir()).without_key_script().args(c.options).run();
    ASSERT_EQ(r.exit_status, 0) << c.expected << r.describe();
    EXPECT_TRUE(MatchesExpectedFile(r.printer, c.expected));
    EXPECT_FALSE(file_exists(c.firm->path("arsort.tmp")));
  }
  // vestrasales asks no detail question, so it takes no detail option.
  RunResult r = ProgramRun("vestrasales", vestra.dir()).without_key_script().args({"--month", "1996-03", "--summary"}).run();
  EXPECT_EQ(r.exit_status, 2) << r.describe();
  EXPECT_NE(r.stderr_text.find("unknown option --summary"), std::string::npos) << r.stderr_text;
}

}  // namespace
}  // namespace zt::test
