// ztutil export and import run for real: the demo firm through CSV and
// back byte for byte, rows that do not fit refused with their line and
// column and nothing loaded, --replace, and save in stored order.  The
// suite runs once on SQLite files and once with the files on the test
// database server (ZTSERVER), so both engines are covered.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/record_images.h"
#include "tests/support/program_run.h"
#include "tools/ztutil/ztutil_run_testutil.h"

namespace zt {
namespace {

using test::RunResult;

class ExportImport : public test::ZtutilRunTest {
 protected:
  // The record count that ztutil stat prints, or -1.
  long count(const std::string& file) {
    RunResult r = ztutil({"stat", file});
    size_t at = r.stdout_text.find("records: ");
    return at == std::string::npos ? -1 : std::stol(r.stdout_text.substr(at + 9));
  }
  // The file's records in stored order as a sequential file.
  std::string saved(const std::string& file) {
    const std::string seq = path("saved.seq");
    RunResult r = ztutil({"save", file, seq});
    EXPECT_EQ(r.exit_status, 0) << r.describe();
    return test::read_file(seq);
  }
  void make_dir(const std::string& name) { ::mkdir(path(name).c_str(), 0777); }
};

const char* const kDataFiles[] = {"zt1", "zt2", "ar", "fd", "info"};
const char* const kPlainFiles[] = {"info.000", "zt.prn"};

TEST_F(ExportImport, DemoFirmComesBackByteForByte) {
  ASSERT_EQ(ztutil({"demo", path("demo")}).exit_status, 0);
  make_dir("back");
  for (const char* f : kDataFiles) {
    const std::string csv = path(std::string(f) + ".csv");
    RunResult r = ztutil({"export", path("demo/") + f, csv});
    ASSERT_EQ(r.exit_status, 0) << r.describe();
    EXPECT_EQ(r.stderr_text, "") << f;  // no record with bytes the columns cannot carry
    r = ztutil({"import", path("back/") + f, csv});
    ASSERT_EQ(r.exit_status, 0) << r.describe();
    EXPECT_EQ(saved(path("back/") + f), saved(path("demo/") + f)) << f;
  }
  for (const char* f : kPlainFiles) {
    const std::string csv = path(std::string(f) + ".csv");
    ASSERT_EQ(ztutil({"export", path("demo/") + f, csv}).exit_status, 0) << f;
    RunResult r = ztutil({"import", path("back/") + f, csv});
    ASSERT_EQ(r.exit_status, 0) << r.describe();
    EXPECT_EQ(test::read_file(path("back/") + f), test::read_file(path("demo/") + f)) << f;
  }
  // The header row names the layout's columns; a date and an amount as a
  // spreadsheet shows them.
  const std::string ar = test::read_file(path("ar.csv"));
  EXPECT_EQ(ar.substr(0, ar.find("\r\n")),
            "name,account_number,transaction_date,description,amount,gl_account,key1_lead");
  EXPECT_NE(test::read_file(path("zt.prn.csv")).find(",\\e@\\x0f,"), std::string::npos);
}

TEST_F(ExportImport, RowThatDoesNotFitIsRefusedWithLineAndColumnAndNothingLoaded) {
  const std::string header = "initials,director_name\r\n";
  struct Case {
    const char* what;
    std::string csv;
    const char* named;  // line and column in the message
  };
  const Case cases[] = {
      {"31 characters for 30", header + "AB,Ann\r\nCD,Abcdefghijabcdefghijabcdefghij1\r\n",
       "line 3, column 2 (director_name): 31 characters for a field of 30"},
      {"unknown column", "initials,name\r\nAB,Ann\r\n", "line 1, column 2 (name): unknown column"},
      {"missing column", "initials\r\nAB\r\n", "line 1: the column director_name is missing"},
      {"column named twice", "initials,initials,director_name\r\n", "line 1, column 2 (initials)"},
      {"too few fields", header + "AB,Ann\r\nCD\r\n", "line 3: 1 fields, the header names 2"},
      {"quote not closed", header + "AB,\"Ann\r\n", "line 2: a quoted field is not closed"},
      {"no code page 437", header + "AB,Ann \u20ac\r\n", "line 2, column 2 (director_name): the character U+20AC"},
      {"duplicate in the file", header + "XY,Ann\r\nRLW,Robert\r\n", "line 3: a record with the same initials (column 1)"},
      {"duplicate on an earlier line", header + "XY,Ann\r\nXY,Bob\r\n", "line 3: a record with the same initials"},
      {"line end in a text", header + "XY,\"Ann\nB\"\r\n", "line 2, column 2 (director_name): the character U+000A"},
  };
  ASSERT_EQ(ztutil({"load", path("fd"), path("none.seq")}).exit_status, 1);  // no such input: no file made
  ASSERT_EQ(ztutil({"demo", path("demo")}).exit_status, 0);
  const long before = count(path("demo/fd"));
  ASSERT_GT(before, 0);
  for (const Case& c : cases) {
    ASSERT_TRUE(test::write_file(path("in.csv"), c.csv));
    RunResult r = ztutil({"import", path("demo/fd"), path("in.csv")});
    EXPECT_EQ(r.exit_status, 1) << c.what;
    EXPECT_NE(r.stderr_text.find(c.named), std::string::npos) << c.what << ": " << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("nothing loaded"), std::string::npos) << c.what;
    EXPECT_EQ(count(path("demo/fd")), before) << c.what;
    // Into a file that does not exist yet: none is left behind.
    r = ztutil({"import", path("new_fd"), path("in.csv")});
    EXPECT_EQ(r.exit_status, 1) << c.what;
    EXPECT_EQ(count(path("new_fd")), -1) << c.what;
  }
  // Dates and amounts of a case header.
  ASSERT_EQ(ztutil({"export", path("demo/zt1"), path("zt1.csv")}).exit_status, 0);
  std::string csv = test::read_file(path("zt1.csv"));
  std::string first_rows = csv.substr(0, csv.find("\r\n", csv.find("\r\n") + 2) + 2);
  std::string date_row = first_rows + "P,\"Doe, Jane\",X1,1995-02-29,N,,1,Trust,RLW,0.00,0.00,0,0,0.00,0.00,CR\r\n";
  std::string amount_row = first_rows + "P,\"Doe, Jane\",X1,1995-02-28,N,,1,Trust,RLW,10.005,0.00,0,0,0.00,0.00,CR\r\n";
  for (const auto& [text, named] : {std::pair{date_row, "line 3, column 4 (case_date): \"1995-02-29\" is no date"},
                                    std::pair{amount_row, "line 3, column 10 (tax1_amount): 10.005 has more"}}) {
    ASSERT_TRUE(test::write_file(path("in.csv"), text));
    RunResult r = ztutil({"import", "--replace", path("demo/zt1"), path("in.csv")});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.stderr_text.find(named), std::string::npos) << r.stderr_text;
  }
  EXPECT_EQ(count(path("demo/zt1")), 360);
}

TEST_F(ExportImport, ReplaceSwapsTheRecordsAndAddingKeepsThem) {
  ASSERT_TRUE(test::write_file(path("a.csv"), "director_name,initials\nAnn Adams,AA\nBob Brown,BB\n"));
  ASSERT_EQ(ztutil({"import", path("fd"), path("a.csv")}).exit_status, 0);
  // The column order is free and a UTF-8 byte order mark is skipped.
  ASSERT_TRUE(test::write_file(path("b.csv"), "\xEF\xBB\xBFinitials,director_name\r\nCC,Chloé Carter\r\n"));
  ASSERT_EQ(ztutil({"import", path("fd"), path("b.csv")}).exit_status, 0);
  EXPECT_EQ(count(path("fd")), 3);
  ASSERT_EQ(ztutil({"import", "--replace", path("fd"), path("b.csv")}).exit_status, 0);
  EXPECT_EQ(count(path("fd")), 1);
  ASSERT_EQ(ztutil({"export", path("fd"), path("out.csv")}).exit_status, 0);
  EXPECT_EQ(test::read_file(path("out.csv")), "initials,director_name\r\nCC,Chloé Carter\r\n");

  // The workstation file holds one record: only --replace replaces it.
  ASSERT_EQ(ztutil({"demo", path("demo")}).exit_status, 0);
  ASSERT_EQ(ztutil({"export", path("demo/info.000"), path("ws.csv")}).exit_status, 0);
  RunResult r = ztutil({"import", path("demo/info.000"), path("ws.csv")});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.stderr_text.find("--replace"), std::string::npos);
  EXPECT_EQ(ztutil({"import", "--replace", path("demo/info.000"), path("ws.csv")}).exit_status, 0);
  // zt.prn's printers are added to unless replaced.
  ASSERT_EQ(ztutil({"export", path("demo/zt.prn"), path("prn.csv")}).exit_status, 0);
  ASSERT_EQ(ztutil({"import", path("demo/zt.prn"), path("prn.csv")}).exit_status, 0);
  EXPECT_EQ(test::read_file(path("demo/zt.prn")).size(), 4u * printer_def::kLength);
}

TEST_F(ExportImport, ExportNamesWhatItCannotCarry) {
  ASSERT_EQ(ztutil({"create", path("sur")}).exit_status, 0);
  RunResult r = ztutil({"export", path("sur"), path("sur.csv")});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.stderr_text.find("no record layout for " + path("sur") + "; ztutil save"), std::string::npos);

  // A director whose name field holds text after its terminating zero.
  std::string odd = director_record({"OD", "Odd"});
  odd[director_rec::director_name.offset + 10] = 'Z';
  ASSERT_TRUE(test::write_file(path("fd.seq"), "298," + odd + "\r\n"));
  ASSERT_EQ(ztutil({"load", path("fd"), path("fd.seq")}).exit_status, 0);
  r = ztutil({"export", path("fd"), path("fd.csv")});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(r.stderr_text.find("warning: record 1 (line 2 of " + path("fd.csv") + "): field director_name"),
            std::string::npos)
      << r.stderr_text;
  // A data file is never overwritten by an export.
  r = ztutil({"export", path("fd"), path("sur")});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.stderr_text.find("is a data file"), std::string::npos) << r.stderr_text;
}

TEST_F(ExportImport, SaveKeepsTheStoredOrderOfDuplicates) {
  // Two contracts of one location, group and date: key 6 holds them as
  // duplicates, in the order they went in, which is not key 0's order.
  std::vector<std::string> recs;
  for (const char* name : {"ZIMMER", "ADAMS", "MILLER"}) {
    CaseSpec c;
    c.name = name;
    c.account = "1";
    c.contract_date = c.case_date = make_date(5, 5, 1995);
    c.group = "Trust";
    recs.push_back(case_header_record(c));
  }
  std::string seq;
  for (const std::string& r : recs) seq += std::to_string(r.size()) + "," + r + "\r\n";
  ASSERT_TRUE(test::write_file(path("in.seq"), seq));
  ASSERT_EQ(ztutil({"load", path("zt1"), path("in.seq")}).exit_status, 0);
  EXPECT_EQ(saved(path("zt1")), seq);  // stored order by default
  ASSERT_EQ(ztutil({"save", path("zt1"), path("k0.seq"), "0"}).exit_status, 0);
  EXPECT_NE(test::read_file(path("k0.seq")), seq);  // key 0: by name
}

}  // namespace
}  // namespace zt
