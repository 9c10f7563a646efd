// Reports whose scan cannot read all of its records: a damaged case record
// in the middle of the scan, contracts whose dates send the scan back to
// one it has passed, an A/R file that fails while it is gathered.  What was
// read is printed, the paper's last line says the report is incomplete and
// why, and the program ends with exit status 1.
#include <sqlite3.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/recmgr/data_file.h"
#include "tests/support/case_specs.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"

namespace zt::test {
namespace {

struct Program {
  const char* name;
  bool preneed;
  const char* column_file;
  int column_lines;
  const char* histogram_file;
  const char* dialogue;  // up to the printer; "?" is the A/R answer
};

const Program kPrograms[] = {
    {"pnsales", true, "SALES.DAT", 11, "SALES.HST", "<Enter>Y96<Enter>DP"},
    {"pnmerch", true, "MERCH.DAT", 6, "MERCH.HST", "<Enter>Y96<Enter>DP"},
    {"pnservice", true, "SRVCE.DAT", 12, "SRVCE.HST", "<Enter>Y96<Enter>DP"},
    {"vestrasales", false, "VESTRA.DAT", 18, "VESTRA.HST", "?<Enter>Y96<Enter>P"},
    {"cashadv", false, "CSHDV.DAT", 12, "CSHDV.HST", "?<Enter>Y96<Enter>DP"},
    {"srvincome", false, "SRVCE.DAT", 12, "SRVCE.HST", "?<Enter>Y96<Enter>DP"},
};

// A case of the program's kind in group MAIN of location 1, in 1996 (the
// date 0 gives the contract or case date `date` instead).
CaseSpec make_case(const Program& p, const std::string& name, PackedDate date) {
  CaseSpec c = preneed_contract(name, name.substr(0, 3) + "-1", date, 1, "MAIN", "ABC");
  if (!p.preneed) {
    c.record_type = 'R';
    c.contract_date = 0;
    c.case_date = date;
    c.service_type = "TR";
  }
  c.services = {amount_line(4000, 1000)};
  return c;
}

void build(FirmBuilder& firm, const Program& p) {
  firm.add_location(LocationSpec{}).with_report_printer();
  std::string columns;
  for (int i = 0; i < p.column_lines; ++i) columns += "1000-5999\n";
  firm.add_file(p.column_file, columns).add_file(p.histogram_file, "0,1000-5999/All\n");
}

// Cuts the first stored record whose bytes at `offset` begin with `text` short,
// as a damaged file holds it: the record manager answers 2 for it.
void cut_record_short(const std::string& path, int offset, const std::string& text) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  std::string hex;
  for (unsigned char c : text) hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15];
  const std::string sql = "UPDATE records SET data = substr(data, 1, 20) WHERE id = (SELECT min(id) FROM records "
                          "WHERE substr(data, " + std::to_string(offset + 1) + ", " + std::to_string(text.size()) +
                          ") = X'" + hex + "')";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_changes(db), 1);
  sqlite3_close(db);
}

RunResult run(const FirmBuilder& firm, const Program& p, const std::string& ar_answer, const std::string& after) {
  std::string keys = p.dialogue;
  if (size_t q = keys.find('?'); q != std::string::npos) keys.replace(q, 1, ar_answer);
  return ProgramRun(p.name, firm.dir()).keys(keys + after).clock("1996-10-15 10:00").timeout(20).run();
}

// The report holds what was read before the fault, then the line, then
// the form feed and the printer's end string.
void expect_incomplete_report(const RunResult& r, const std::string& first, const std::string& not_printed,
                              const std::string& why) {
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  EXPECT_FALSE(r.timed_out);
  const std::string line = "*** REPORT INCOMPLETE: " + why + " ***";
  const size_t at = r.printer.find(line);
  ASSERT_NE(at, std::string::npos) << visible(r.printer);
  EXPECT_LT(r.printer.find(first), at);
  EXPECT_EQ(r.printer.find(not_printed), std::string::npos);
  EXPECT_LT(r.printer.rfind("Grand Total"), at);
  EXPECT_EQ(r.printer.substr(at + line.size()), "\f<END>") << visible(r.printer.substr(at));
}

TEST(IncompleteReport, DamagedCaseRecordMidScan) {
  if (data_on_server()) GTEST_SKIP() << "damages a record inside an SQLite file";
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    FirmBuilder firm;
    build(firm, p);
    firm.add_case(make_case(p, "ADAMS", pdate(1996, 3, 1)))
        .add_case(make_case(p, "BAKER", pdate(1996, 3, 2)))
        .add_case(make_case(p, "CLARK", pdate(1996, 3, 3)));
    ASSERT_TRUE(firm.build());
    cut_record_short(firm.path("zt1"), 1, "BAKER");
    RunResult r = run(firm, p, "N", "xN" + std::string(8, 'x'));
    EXPECT_TRUE(r.screen_contains("Error ending scan of " + firm.path("zt1") + " - 2")) << r.describe();
    expect_incomplete_report(r, "ADAMS", "CLARK", "ERROR ENDING SCAN OF " + firm.path("zt1") + " - 2 (I/O error)");
  }
}

// Past the group lies the first of two contracts dated FF FF FF FF again.
TEST(IncompleteReport, ContractsThatSendTheScanBack) {
  for (const Program& p : kPrograms) {
    if (!p.preneed) continue;
    SCOPED_TRACE(p.name);
    FirmBuilder firm;
    build(firm, p);
    firm.add_case(make_case(p, "ADAMS", pdate(1996, 3, 1)))
        .add_case(make_case(p, "FFONE", 0xFFFFFFFFu))
        .add_case(make_case(p, "FFTWO", 0xFFFFFFFFu));
    CaseSpec next = make_case(p, "ZEBRA", pdate(1996, 3, 2));
    next.group = "NEXT";
    firm.add_case(next);
    ASSERT_TRUE(firm.build());
    RunResult r = run(firm, p, "", "xN" + std::string(8, 'x'));
    EXPECT_TRUE(r.screen_contains("Error ending scan of " + firm.path("zt1") + " - 8")) << r.describe();
    expect_incomplete_report(r, "ADAMS", "ZEBRA",
                             "ERROR ENDING SCAN OF " + firm.path("zt1") + " - 8 (invalid positioning)");
  }
}

// The operator asked for the A/R transactions and their file fails while
// they are gathered: nothing is printed and the run ends with status 1.
TEST(IncompleteReport, ArFileFailingWhileGathered) {
  if (data_on_server()) GTEST_SKIP() << "damages a record inside an SQLite file";
  for (const Program& p : kPrograms) {
    if (p.preneed) continue;
    SCOPED_TRACE(p.name);
    FirmBuilder firm;
    build(firm, p);
    CaseSpec adams = make_case(p, "ADAMS", pdate(1996, 3, 1));
    firm.add_case(adams);
    for (const char* what : {"CHARGE", "DAMAGED"}) {
      ArSpec a;
      a.name = adams.name;
      a.account = adams.account;
      a.date = pdate(1996, 3, 10);
      a.description = what;
      a.amount = 10;
      a.gl_account = 4000;
      firm.add_ar(a);
    }
    ASSERT_TRUE(firm.build());
    cut_record_short(firm.path("ar"), 0, "ADAMS");  // the first of them
    RunResult r = run(firm, p, "Y", std::string(8, 'x'));
    EXPECT_EQ(r.exit_status, 1) << r.describe();
    EXPECT_TRUE(r.screen_contains("Error ending scan of " + firm.path("ar") + " - 2")) << r.describe();
    EXPECT_EQ(r.printer, "<SETUP-R>");
  }
}

// The collection report's gathering pass reads every case header.
TEST(IncompleteReport, CollectionReportWithADamagedCaseRecord) {
  if (data_on_server()) GTEST_SKIP() << "damages a record inside an SQLite file";
  FirmBuilder firm;
  firm.add_location(LocationSpec{}).with_report_printer().add_director({"ABC", "ALICE B CARTER"});
  for (const char* name : {"ADAMS", "BAKER", "CLARK"}) {
    CaseSpec c = make_case(kPrograms[3], name, pdate(1996, 3, 1));
    firm.add_case(c);
    ArSpec a;
    a.name = c.name;
    a.account = c.account;
    a.date = pdate(1996, 3, 10);
    a.description = "CHARGE";
    a.amount = 100;
    a.gl_account = 4000;
    firm.add_ar(a);
  }
  ASSERT_TRUE(firm.build());
  cut_record_short(firm.path("zt1"), 1, "BAKER");
  RunResult r = ProgramRun("arcollect", firm.dir()).keys("<Enter><Enter>P" + std::string(8, 'x')).timeout(20).run();
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  EXPECT_TRUE(r.screen_contains("Error ending scan of " + firm.path("zt1") + " - 2")) << r.describe();
  const std::string line =
      "*** REPORT INCOMPLETE: ERROR ENDING SCAN OF " + firm.path("zt1") + " - 2 (I/O error) ***";
  const size_t at = r.printer.find(line);
  ASSERT_NE(at, std::string::npos) << visible(r.printer);
  EXPECT_EQ(r.printer.substr(at + line.size()), "\f<END>") << visible(r.printer.substr(at));
}

// A firm of three accounts for the collection report, BAKER's detail
// record taken away or damaged as `lose` says.
void build_collection_firm(FirmBuilder& firm) {
  firm.add_location(LocationSpec{}).with_report_printer().add_director({"ABC", "ALICE B CARTER"});
  for (const char* name : {"ADAMS", "BAKER", "CLARK"}) {
    CaseSpec c = make_case(kPrograms[3], name, pdate(1996, 3, 1));
    firm.add_case(c);
    ArSpec a;
    a.name = c.name;
    a.account = c.account;
    a.date = pdate(1996, 3, 10);
    a.description = "CHARGE";
    a.amount = 100;
    a.gl_account = 4000;
    firm.add_ar(a);
  }
  ASSERT_TRUE(firm.build());
}

// The last row of a CSV file.
std::string last_csv_row(const std::string& csv) {
  std::string text = read_file(csv);
  if (text.size() >= 2) text.resize(text.size() - 2);
  return text.substr(text.rfind("\r\n") + 2);
}

// A case detail the operator does not create loses that account and the
// ones after it: the paper and the CSV say so and the run ends with 1.
// Created, the report is whole.
TEST(IncompleteReport, CollectionReportWithACaseDetailMissing) {
  FirmBuilder firm;
  build_collection_firm(firm);
  std::string key = "BAKER" + std::string(25, ' ') + "BAK-1" + std::string(4, '\0');
  firm.edit_record("zt2", key, [](uint8_t*) { return false; });
  const std::string csv = firm.path("ar.csv");
  const std::string line = "*** REPORT INCOMPLETE: CASE DETAIL MISSING FOR BAKER ***";
  for (const char* answer : {"N", "Y"}) {
    SCOPED_TRACE(answer);
    RunResult r = ProgramRun("arcollect", firm.dir())
                      .keys("<Enter><Enter>Px" + std::string(answer) + std::string(8, 'x'))
                      .env("ZTCSV", csv)
                      .timeout(20)
                      .run();
    EXPECT_TRUE(r.screen_contains("Can't find record for BAKER")) << r.describe();
    if (answer[0] == 'N') {
      EXPECT_EQ(r.exit_status, 1) << r.describe();
      const size_t at = r.printer.find(line);
      ASSERT_NE(at, std::string::npos) << visible(r.printer);
      EXPECT_EQ(r.printer.substr(at + line.size()), "\f<END>") << visible(r.printer.substr(at));
      EXPECT_EQ(last_csv_row(csv), "report incomplete,,CASE DETAIL MISSING FOR BAKER,,,,,,,");
    } else {
      EXPECT_EQ(r.exit_status, 0) << r.describe();
      EXPECT_EQ(r.printer.find("REPORT INCOMPLETE"), std::string::npos) << visible(r.printer);
      EXPECT_NE(r.printer.find("CLARK"), std::string::npos);
      EXPECT_EQ(last_csv_row(csv).rfind("director total,", 0), 0u) << read_file(csv);
    }
  }
}

// A case detail that cannot be read (a damaged record; a lost server
// answers the same way, with its own status) is a lost account too.
TEST(IncompleteReport, CollectionReportWithACaseDetailThatFails) {
  if (data_on_server()) GTEST_SKIP() << "damages a record inside an SQLite file";
  FirmBuilder firm;
  build_collection_firm(firm);
  cut_record_short(firm.path("zt2"), 0, "BAKER");
  const std::string csv = firm.path("ar.csv");
  RunResult r = ProgramRun("arcollect", firm.dir())
                    .keys("<Enter><Enter>P" + std::string(8, 'x'))
                    .env("ZTCSV", csv)
                    .timeout(20)
                    .run();
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  const std::string why = "ERROR READING " + firm.path("zt2") + " - 2 (I/O error)";
  EXPECT_NE(r.printer.find("*** REPORT INCOMPLETE: " + why + " ***"), std::string::npos) << visible(r.printer);
  EXPECT_EQ(last_csv_row(csv), "report incomplete,," + why + ",,,,,,,");
}

}  // namespace
}  // namespace zt::test
