// Runs the real ztutil binary.
#include <set>

#include <gtest/gtest.h>

#include "data/layout.h"
#include "data/package_files.h"
#include "data/record_images.h"
#include "platform/recmgr/data_file.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"
#include "tools/ztutil/ztutil_run_testutil.h"

namespace zt {
namespace {

using test::FirmBuilder;
using test::ProgramRun;
using test::RunResult;

class Ztutil : public test::ZtutilRunTest {};

// Builds the text load reads: the length in decimal, a comma, the bytes, then CR LF. "abc" becomes
// "3,abc" and CR LF. The length covers the record alone, which is why commas and line ends inside
// a record do no harm.
std::string seq(const std::vector<std::string>& records) {
  std::string s;
  for (const std::string& r : records) s += std::to_string(r.size()) + "," + r + "\r\n";
  return s;
}

TEST_F(Ztutil, LoadThenSaveGivesBackTheSameBytes) {
  // Records with CR, LF, commas and zero bytes inside, in key 0 order.
  std::vector<std::string> recs;
  // The names ascend because save writes in key order and the output is compared byte for byte
  // with the input.
  for (const char* name : {"ADAMS", "BAKER\r\n,", "COOK"}) {
    CaseSpec c;
    c.name = name;
    c.account = "77";
    // The date must not be 0: key 6 treats a zero date as null and leaves the record out, and the
    // save by key 6 below expects all three records.
    c.contract_date = test::pdate(1995, 5, 5);
    recs.push_back(case_header_record(c));
  }
  std::string in = seq(recs);
  // The input ends with an extra 1A byte that load accepts. The expected output is `in` without
  // it, so save must not write one.
  ASSERT_TRUE(test::write_file(path("in.seq"), in + "\x1A"));
  RunResult r = ztutil({"load", path("zt1"), path("in.seq")});  // creates zt1
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  r = ztutil({"save", path("zt1"), path("out.seq")});
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(test::read_file(path("out.seq")), in);
  // The argument after the output file chooses the key to save by; without it the test expects key
  // 0 order. "x" is no key number and must fail.
  r = ztutil({"save", path("zt1"), path("out6.seq"), "6"});
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(test::read_file(path("out6.seq")), in);
  EXPECT_EQ(ztutil({"save", path("zt1"), path("bad.seq"), "x"}).exit_status, 1);
}

TEST_F(Ztutil, MalformedSequentialFileIsRefusedWhole) {
  // The good record takes 3 + 1 + 298 + 2 = 304 bytes, so the faulty second record starts at byte
  // 304, counted from 0.
  const std::string good = seq({std::string(298, 'a')});  // one good fd record first
  struct Case { const char* what; std::string tail; std::string line_and_byte; };
  const std::string at = std::to_string(good.size());
  // The expected positions are 305 for the "x" inside the length, 311 for the end of the text
  // after "298,abc", 606 for the byte where CR was due, and 304 for the length 70000, which is
  // reported at its first digit.
  const Case cases[] = {
      {"bad length", "2x8,", "line 2, byte " + std::to_string(good.size() + 1)},
      {"short record", "298,abc", "line 2, byte " + std::to_string(good.size() + 7)},
      {"missing CR LF", "298," + std::string(298, 'b') + "\n", "line 2, byte " + std::to_string(good.size() + 4 + 298)},
      {"length 70000", "70000," + std::string(70000, 'c') + "\r\n", "line 2, byte " + at},
  };
  // All the cases load into this one file. Each must leave it empty, so the good first record can
  // never clash with a copy left by an earlier case.
  ASSERT_EQ(ztutil({"create", path("fd")}).exit_status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(test::write_file(path("bad.seq"), good + c.tail));
    RunResult r = ztutil({"load", path("fd"), path("bad.seq")});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.stderr_text.find(c.line_and_byte), std::string::npos) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("nothing loaded"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(firm.record_count("fd"), 0);
  }
  // A record the file refuses (a duplicate key) takes back the ones before it.
  ASSERT_TRUE(test::write_file(path("dup.seq"), seq({std::string(298, 'a'), std::string(298, 'b'), std::string(298, 'a')})));
  // The third record repeats the first, and the message counts records from 1. A count of 0
  // afterwards shows that the two records accepted before it were removed.
  RunResult r = ztutil({"load", path("fd"), path("dup.seq")});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.stderr_text.find("record 3"), std::string::npos) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("duplicate key"), std::string::npos) << r.stderr_text;
  EXPECT_EQ(firm.record_count("fd"), 0);
}

TEST_F(Ztutil, ErrorsAreTranslated) {
  ASSERT_TRUE(test::write_file(path("plain"), "just some text\n"));
  RunResult r = ztutil({"stat", path("plain")});
  EXPECT_EQ(r.exit_status, 1);
  // On the database server a file on disk is no data file at all.
  const char* words = data_on_server() ? "status 12 (file not found)" : "status 30 (not a record manager file)";
  EXPECT_NE(r.stderr_text.find(words), std::string::npos) << r.stderr_text;

  // A base name of 300 characters must be reported as an invalid name, not as a missing file.
  r = ztutil({"stat", firm.dir() + "/" + std::string(300, 'x')});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.stderr_text.find("status 11 (invalid file name)"), std::string::npos) << r.stderr_text;

  // No kind is given, so it comes from the base name: "zt1" is a kind and works, while "mystery"
  // below is none and fails.
  EXPECT_EQ(ztutil({"create", path("zt1")}).exit_status, 0);
  r = ztutil({"create", path("zt1")});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.stderr_text.find("file exists"), std::string::npos) << r.stderr_text;
  r = ztutil({"create", path("mystery")});
  EXPECT_EQ(r.exit_status, 1);
  // A wrong kind is answered with the kinds there are.
  EXPECT_NE(r.stderr_text.find("KIND one of zt1, zt2, sur, ar, fd, "), std::string::npos) << r.stderr_text;
  // The newline after "status" pins it as the last kind in the list, so a kind added at the end
  // needs a change here.
  EXPECT_NE(r.stderr_text.find(", status\n"), std::string::npos) << r.stderr_text;
  // A missing command and an unknown one both give status 1.
  EXPECT_EQ(ztutil({}).exit_status, 1);
  EXPECT_EQ(ztutil({"frobnicate"}).exit_status, 1);
}

TEST_F(Ztutil, StatPrintsSpecificationAndCount) {
  // "cases" is not the name of a kind, so the kind has to be passed after the path.
  ASSERT_EQ(ztutil({"create", path("cases"), "zt1"}).exit_status, 0);
  size_t failed = 0;
  CaseSpec a, b;
  a.name = "A";
  b.name = "B";
  ASSERT_EQ(insert_records(path("cases"), {case_header_record(a), case_header_record(b)}, &failed), 0);
  RunResult r = ztutil({"stat", path("cases")});
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_NE(r.stdout_text.find("record length 937"), std::string::npos) << r.stdout_text;
  EXPECT_NE(r.stdout_text.find("13 keys"), std::string::npos);
  // The whole description of key 6 is compared, so a change to the numbers, type or order of a
  // segment fails here.
  EXPECT_NE(r.stdout_text.find("key 6 (duplicates): (62, 2, integer) + (64, 16, string) + (1, 1, string) + (58, 4, date, null 0)"),
            std::string::npos) << r.stdout_text;
  EXPECT_NE(r.stdout_text.find("records: 2\n"), std::string::npos) << r.stdout_text;
}

TEST_F(Ztutil, DemoWritesACompleteFirm) {
  // The fixture directory is fresh, so neither "demo" nor "firm" exists and the command has to
  // make both levels.
  const std::string dir = firm.dir() + "/demo/firm";  // made when missing
  RunResult r = ztutil({"demo", dir});
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  for (const FileDefinition& def : package_file_definitions()) {
    FileSpec got;
    uint32_t count = 0;
    EXPECT_EQ(stat_file(dir + "/" + def.kind, &got, &count), 0) << def.kind;
  }
  size_t cases = 0, contracts = 0, keyed6 = 0, details = 0, ar = 0, locations = 0, directors = 0;
  std::set<std::string> at_need_types;
  // Reading by key 0 visits all the cases. Those with a contract date are counted as contracts;
  // the others only add their record type to the set.
  ASSERT_EQ(read_records(dir + "/zt1", 0, [&](std::string_view rec) {
              const auto* p = reinterpret_cast<const uint8_t*>(rec.data());
              ++cases;
              if (get_date(p, case_header::contract_date) != 0) ++contracts;
              else at_need_types.insert(get_text(p, case_header::record_type));
            }), 0);
  // Key 6 skips records whose contract date is null, so each record met here must have a date and
  // the total must equal the contracts counted through key 0.
  ASSERT_EQ(read_records(dir + "/zt1", 6, [&](std::string_view rec) {
              EXPECT_NE(get_date(reinterpret_cast<const uint8_t*>(rec.data()), case_header::contract_date), 0u);
              ++keyed6;
            }), 0);
  ASSERT_EQ(read_records(dir + "/zt2", 0, [&](std::string_view) { ++details; }), 0);
  ASSERT_EQ(read_records(dir + "/ar", 1, [&](std::string_view) { ++ar; }), 0);
  ASSERT_EQ(read_records(dir + "/info", 0, [&](std::string_view) { ++locations; }), 0);
  ASSERT_EQ(read_records(dir + "/fd", 0, [&](std::string_view) { ++directors; }), 0);
  EXPECT_GE(contracts, 200u);
  EXPECT_EQ(keyed6, contracts);
  // The demo must hold as many zt2 records as zt1 records; only the totals are compared, not which
  // record belongs to which.
  EXPECT_EQ(details, cases);
  EXPECT_GT(cases, contracts);
  // An exact match: a missing type fails, and so does an additional one.
  EXPECT_EQ(at_need_types, (std::set<std::string>{"A", "B", "R", "S", "T"}));
  EXPECT_GT(ar, 100u);
  EXPECT_EQ(locations, 3u);
  EXPECT_GE(directors, 3u);
  EXPECT_EQ(test::read_file(dir + "/info.000").size(), workstation::kLength);
  // The demo describes two printers; setup, tested below, writes three.
  EXPECT_EQ(test::read_file(dir + "/zt.prn").size(), 2 * printer_def::kLength);
  // The numbers count the lines that do not start with ';'. An empty line would count as well.
  const std::pair<const char*, int> dat[] = {{"SALES.DAT", 11}, {"VESTRA.DAT", 18}, {"CSHDV.DAT", 12},
                                             {"SRVCE.DAT", 12}, {"MERCH.DAT", 6}};
  for (const auto& [name, lines] : dat) {
    std::string text = test::read_file(dir + "/" + name);
    int definition_lines = 0;
    for (size_t at = 0; at < text.size();) {
      size_t nl = text.find('\n', at);
      if (text[at] != ';') ++definition_lines;
      at = nl + 1;
    }
    EXPECT_EQ(definition_lines, lines) << name;
  }
  for (const char* hst : {"SALES.HST", "VESTRA.HST", "CSHDV.HST", "SRVCE.HST", "MERCH.HST"})
    EXPECT_FALSE(test::read_file(dir + "/" + hst).empty()) << hst;

  // A second run replaces its own demo; a firm's own directory is refused.
  EXPECT_EQ(ztutil({"demo", dir}).exit_status, 0);
  FileSpec d;
  uint32_t count = 0;
  ASSERT_EQ(stat_file(dir + "/zt1", &d, &count), 0);
  // The same count as after the first run shows that the old demo was replaced and not added to.
  EXPECT_EQ(count, cases);
  // With a zt1 made by create, the fixture's own directory looks like a firm's data, which demo
  // must leave alone.
  ASSERT_EQ(ztutil({"create", path("zt1")}).exit_status, 0);
  r = ztutil({"demo", firm.dir()});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.stderr_text.find("not a demo directory"), std::string::npos) << r.stderr_text;
}

TEST_F(Ztutil, SetupWritesAnEmptyInstallationThatReportsRunOn) {
  const std::string dir = firm.dir() + "/office";
  RunResult r = ztutil({"setup", dir});
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  for (const FileDefinition& def : package_file_definitions()) {
    FileSpec got;
    // Starts at 99 so that a count of 0 has to come from stat_file and not from the variable's
    // first value.
    uint32_t count = 99;
    EXPECT_EQ(stat_file(dir + "/" + def.kind, &got, &count), 0) << def.kind;
    EXPECT_EQ(count, def.kind == "info" ? 1u : 0u) << def.kind;  // the one location the reports need
  }
  EXPECT_EQ(test::read_file(dir + "/info.000").size(), workstation::kLength);
  const std::string printers = test::read_file(dir + "/zt.prn");
  ASSERT_EQ(printers.size(), 3 * printer_def::kLength);
  // Eleven bytes are the ten letters of "Plain text" and the zero after them. The explicit length
  // keeps that zero in the comparison, and offset 0 proves that this printer comes first.
  EXPECT_EQ(printers.compare(0, 11, "Plain text\0", 11), 0);
  EXPECT_NE(printers.find("Epson FX-1050"), std::string::npos);
  EXPECT_NE(printers.find("Office LaserJet"), std::string::npos);
  for (const char* name : {"SALES.DAT", "SALES.HST", "MERCH.DAT", "SRVCE.DAT", "VESTRA.DAT", "CSHDV.HST"})
    EXPECT_FALSE(test::read_file(dir + "/" + name).empty()) << name;

  // A report runs on it, finds nothing, and prints nothing.
  RunResult report = ProgramRun("pnsales", dir).keys("<Enter>Y96<Enter><Enter>Px").run();
  // Exit status, message and empty printer output are checked together, so a report that failed to
  // start cannot pass as one that found nothing.
  EXPECT_EQ(report.exit_status, 0) << report.describe();
  EXPECT_TRUE(report.screen_contains("No records were found to print.")) << report.describe();
  EXPECT_TRUE(report.screen_contains("Plain te")) << report.describe();  // the default printer on row 0
  EXPECT_EQ(report.printer, "");

  // Neither an installation nor a demo firm is written over.
  for (const std::string& taken : {dir, firm.dir() + "/demo"}) {
    // The office directory was filled above; the other one must first be made a demo firm. Both
    // then hold zt1, the file the refusal names.
    if (taken != dir) {
      ASSERT_EQ(ztutil({"demo", taken}).exit_status, 0);
    }
    r = ztutil({"setup", taken});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.stderr_text.find(taken + " already holds the package's file zt1; choose an empty directory"),
              std::string::npos)
        << r.stderr_text;
  }
  // Nor a workstation's own printer file.
  ASSERT_TRUE(test::write_file(firm.dir() + "/zt.prn", "x"));
  // A single byte in zt.prn is enough for the refusal. The "office" and "demo" directories beside
  // it do not count as files of the package.
  r = ztutil({"setup", firm.dir()});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.stderr_text.find("already holds the package's file zt.prn"), std::string::npos) << r.stderr_text;
}

}  // namespace
}  // namespace zt
