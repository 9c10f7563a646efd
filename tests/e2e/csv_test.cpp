// End-to-end runs of the seven programs with ZTCSV: the rows read back with
// a strict RFC 4180 reader, the detail rows add up to the subtotals and the
// grand total in cents, the grand total row is the printed one, names with
// commas, quotes and code page 437 letters come back intact, and a report
// that does not end leaves the previous file alone.
#include <dirent.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/case_specs.h"
#include "tests/support/csv_reader.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"

namespace zt::test {
namespace {

constexpr int kIdentityFields = 8;  // kind ... director
constexpr int kTrailingFields = 3;  // calls, calls %, sales %

// The year 1996 of all locations, in detail, the statistics declined; the
// at-need reports with the A/R transactions.
struct SummaryProgram {
  const char* name;
  const char* keys;
  int text_fields;
  int money_columns;
};
const SummaryProgram kSummaries[] = {
    {"pnsales", "<Enter>Y96<Enter>DPN", 2, 11},      {"pnmerch", "<Enter>Y96<Enter>DPN", 0, 12},
    {"pnservice", "<Enter>Y96<Enter>DPN", 0, 12},    {"vestrasales", "Y<Enter>Y96<Enter>PN", 5, 18},
    {"cashadv", "Y<Enter>Y96<Enter>DPN", 0, 12},     {"srvincome", "Y<Enter>Y96<Enter>DPN", 0, 12},
};

// pnmerch's margin is a percentage per contract: averaged, never summed.
const char kMarginHeading[] = "Gross Margin %";

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  return names;
}

bool any_temporary(const std::string& dir) {
  for (const std::string& n : names_in(dir))
    if (n.size() > 1 && n[0] == '.' && n.find(".csv.") != std::string::npos) return true;  // ".report.csv.XXXXXX"
  return false;
}

CsvTable read_back(const std::string& path) {
  CsvTable table;
  std::string error;
  EXPECT_TRUE(read_csv_strict(read_file(path), &table, &error)) << path << ": " << error;
  return table;
}

// The demo firm, written once for the suite.
class CsvOnTheDemoFirm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = make_temp_dir("csvdemo");
    firm_ = root_ + "/firm";
    RunResult r = ProgramRun("ztutil", root_).arg("demo").arg(firm_).run();
    ASSERT_EQ(r.exit_status, 0) << r.describe();
  }
  static void TearDownTestSuite() { remove_tree(root_); }

  RunResult run(const std::string& program, const std::string& keys, const std::string& csv) const {
    return ProgramRun(program, firm_).keys(keys).clock("2026-12-24 10:00").env("ZTCSV", csv).run();
  }

  static std::string root_;
  static std::string firm_;
};
std::string CsvOnTheDemoFirm::root_;
std::string CsvOnTheDemoFirm::firm_;

// Money columns of a row in cents.
using Cents = std::vector<long long>;

Cents cents_of(const std::vector<std::string>& row, int first, int count) {
  Cents c(count);
  for (int k = 0; k < count; ++k) EXPECT_TRUE(csv_cents(row[first + k], &c[k])) << row[first + k];
  return c;
}

void add_to(Cents* sum, const Cents& c) {
  for (size_t k = 0; k < c.size(); ++k) (*sum)[k] += c[k];
}

int count_lines_starting(const std::vector<std::string>& lines, const std::string& start) {
  int n = 0;
  for (const std::string& l : lines) n += l.compare(0, start.size(), start) == 0;
  return n;
}

// Checks that the detail and A/R detail rows add up, in cents, to every
// group subtotal, location subtotal and the grand total, and that the
// closing line of the location totals repeats the grand total's total
// column.  `first` is the index of the first of `columns` money columns.
// Returns the number of rows of each kind and the grand total row.
std::map<std::string, int> expect_rows_add_up(const CsvTable& t, int first, int columns,
                                              std::vector<std::string>* grand_row) {
  const int margin = t.column(kMarginHeading) >= 0 ? t.column(kMarginHeading) - first : -1;
  auto money = [&](const std::vector<std::string>& row) {
    Cents c = cents_of(row, first, columns);
    if (margin >= 0) c[margin] = 0;
    return c;
  };
  const Cents zero(columns, 0);
  Cents group = zero, grand = zero;
  std::map<std::string, Cents> by_location;
  std::map<std::string, int> kinds;
  for (const auto& row : t.rows) {
    const std::string& kind = row[0];
    ++kinds[kind];
    const std::string& location = row[1];
    if (!by_location.count(location)) by_location[location] = zero;
    if (kind == "detail" || kind == "ar detail") {
      EXPECT_FALSE(location.empty());
      Cents c = money(row);
      add_to(&group, c);
      add_to(&by_location[location], c);
      add_to(&grand, c);
    } else if (kind == "group subtotal") {
      EXPECT_EQ(money(row), group) << "group " << row[3] << " of location " << location;
      group = zero;
    } else if (kind == "location subtotal") {
      EXPECT_EQ(money(row), by_location[location]) << "location " << location;
      group = zero;
    } else if (kind == "grand total") {
      EXPECT_EQ(money(row), grand);
      *grand_row = row;
    } else if (kind == "all locations") {
      // The grand total's total column, the only amount of the line.
      EXPECT_FALSE(grand_row->empty());
      int filled = 0;
      for (int k = first; k < first + columns && !grand_row->empty(); ++k) {
        if (row[k].empty()) continue;
        ++filled;
        long long total = 0, in_grand = 0;
        EXPECT_TRUE(csv_cents(row[k], &total) && csv_cents((*grand_row)[k], &in_grand));
        EXPECT_EQ(total, in_grand) << t.header[k];
      }
      EXPECT_EQ(filled, 1);
    }
  }
  return kinds;
}

TEST_F(CsvOnTheDemoFirm, SummaryReportRowsAddUpToTheirTotals) {
  for (const SummaryProgram& p : kSummaries) {
    SCOPED_TRACE(p.name);
    const std::string csv = root_ + "/" + p.name + ".csv";
    RunResult r = run(p.name, p.keys, csv);
    ASSERT_EQ(r.exit_status, 0) << r.describe();
    CsvTable t = read_back(csv);
    ASSERT_EQ(t.header.size(), size_t(kIdentityFields + p.text_fields + p.money_columns + kTrailingFields));
    EXPECT_EQ(t.header[0], "Kind");
    EXPECT_EQ(t.header[t.header.size() - kTrailingFields], "Calls");
    const int first = kIdentityFields + p.text_fields;
    std::vector<std::string> grand_row;
    std::map<std::string, int> kinds = expect_rows_add_up(t, first, p.money_columns, &grand_row);
    EXPECT_GT(kinds["detail"], 10);
    if (std::string(p.name).substr(0, 2) != "pn") {
      EXPECT_GT(kinds["ar detail"], 0);
    }
    EXPECT_EQ(kinds["grand total"], 1);
    EXPECT_EQ(kinds["all locations"], 1);

    // The printed lines: as many subtotals and location totals as rows,
    // and the grand total's figures exactly as printed.
    const std::vector<std::string> paper = paper_lines(r.printer);
    EXPECT_EQ(kinds["group subtotal"], count_lines_starting(paper, "    Group Subtotal ("));
    EXPECT_EQ(kinds["location subtotal"], count_lines_starting(paper, "    Location Subtotal"));
    EXPECT_EQ(kinds["location total"], count_lines_starting(paper, "           Location: "));
    // Amounts may touch on paper (a narrow column's wide figure), so the
    // line is compared without its blanks.
    std::string printed, written;
    const std::string label = "         Grand Total";
    for (const std::string& l : paper)
      if (l.compare(0, label.size(), label) == 0)
        for (size_t i = label.size(); i < l.size(); ++i)
          if (l[i] != ' ') printed += l[i];
    for (int k = 0; k < p.money_columns && !grand_row.empty(); ++k) written += grand_row[first + k];
    EXPECT_FALSE(printed.empty());
    EXPECT_EQ(written, printed);
  }
}

TEST_F(CsvOnTheDemoFirm, CollectionRowsAddUpToTheDirectorAndFirmTotals) {
  const std::string csv = root_ + "/arcollect.csv";
  RunResult r = run("arcollect", "<Enter><Enter>P", csv);
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  CsvTable t = read_back(csv);
  ASSERT_EQ(t.header, (std::vector<std::string>{"Kind", "Director", "Name", "Account", "Payor", "Phone",
                                                 "Case Date", "Balance", "Last Payment", "Last Payment Date"}));
  const int balance = t.column("Balance");
  long long director = 0, directors = 0, firm = -1, cents = 0;
  int accounts = 0;
  std::vector<std::string> totals;
  for (const auto& row : t.rows) {
    ASSERT_TRUE(csv_cents(row[balance], &cents)) << row[balance];
    if (row[0] == "account") {
      ++accounts;
      director += cents;
      EXPECT_TRUE(row[6].size() == 10 && row[6][4] == '-') << row[6];  // ISO case date
    } else if (row[0] == "director total") {
      EXPECT_EQ(cents, director) << row[1];
      directors += cents;
      director = 0;
      totals.push_back(row[balance]);
    } else if (row[0] == "firm total") {
      firm = cents;
    }
  }
  EXPECT_GT(accounts, 50);
  EXPECT_EQ(firm, directors);
  // The printed totals, in order.
  std::vector<std::string> printed;
  std::string printed_firm;
  for (const std::string& l : paper_lines(r.printer)) {
    size_t at = l.find("Total for this director: ");
    if (at != std::string::npos) printed.push_back(l.substr(l.find_first_not_of(' ', at + 25)));
    at = l.find("Total for firm: ");
    if (at != std::string::npos) printed_firm = l.substr(l.find_first_not_of(' ', at + 16));
  }
  EXPECT_EQ(totals, printed);
  EXPECT_EQ(t.rows.back()[balance], printed_firm);
}

TEST_F(CsvOnTheDemoFirm, AReportThatPrintsNothingWritesTheHeaderAlone) {
  // pnsales for 1990 (no contracts); arcollect for a counselor without
  // accounts.  Each message waits for a key.
  const struct { const char* program; const char* keys; const char* header_start; } runs[] = {
      {"pnsales", "<Enter>Y90<Enter>DP<Enter>", "Kind,Location,Location Name,Group,Name,Account,Date,"},
      {"arcollect", "ZZZ<Enter><Enter>P<Enter>", "Kind,Director,Name,Account,Payor,Phone,Case Date,"}};
  for (const auto& run_case : runs) {
    const std::string csv = root_ + "/empty.csv";
    ASSERT_TRUE(write_file(csv, "previous report\r\n"));
    RunResult r = run(run_case.program, run_case.keys, csv);
    EXPECT_EQ(r.exit_status, 0) << r.describe();
    CsvTable t = read_back(csv);
    EXPECT_TRUE(t.rows.empty()) << run_case.program;
    EXPECT_EQ(read_file(csv).rfind(run_case.header_start, 0), 0u) << read_file(csv);
  }
}

TEST_F(CsvOnTheDemoFirm, SummaryModeWritesTheTotalLinesOnly) {
  // cashadv in summary mode with the A/R transactions: they are counted in
  // the subtotals but not printed, so they have no rows either.
  const std::string csv = root_ + "/summary.csv";
  RunResult r = run("cashadv", "Y<Enter>Y96<Enter>SPN", csv);
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  CsvTable t = read_back(csv);
  std::map<std::string, int> kinds;
  for (const auto& row : t.rows) ++kinds[row[0]];
  EXPECT_EQ(kinds["detail"], 0);
  EXPECT_EQ(kinds["ar detail"], 0);
  EXPECT_EQ(kinds["group subtotal"], count_lines_starting(paper_lines(r.printer), "    Group Subtotal ("));
  EXPECT_EQ(kinds["grand total"], 1);
}

TEST_F(CsvOnTheDemoFirm, AFileThatCannotBeWrittenIsNamedAndTheReportPrints) {
  const std::string csv = root_ + "/no such folder/sales.csv";
  // The message waits for a key before the report goes on.
  RunResult r = run("pnsales", "<Enter>Y96<Enter>DP<Enter>N", csv);
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  // The line holds what fits of the path on the 80-column screen.
  EXPECT_TRUE(r.screen_contains("Can't write the CSV file " + root_)) << r.describe();
  EXPECT_NE(r.printer.find("Grand Total"), std::string::npos);
}

TEST_F(CsvOnTheDemoFirm, QuitWhilePrintingLeavesThePreviousFile) {
  // The set-up string's pause is resumed; the next key pauses the report
  // itself, and QUIT aborts it.
  const std::string csv = root_ + "/kept.csv";
  ASSERT_TRUE(write_file(csv, "previous report\r\n"));
  for (const char* program : {"pnsales", "vestrasales"}) {
    const std::string keys = std::string(program) == "pnsales" ? "<Enter>Y96<Enter>DP~p<Enter>~q<F3>"
                                                               : "N<Enter>Y96<Enter>P~p<Enter>~q<F3>";
    RunResult r = run(program, keys, csv);
    EXPECT_EQ(r.exit_status, 1) << r.describe();
    EXPECT_TRUE(r.screen_contains("Printing paused")) << program;
    EXPECT_EQ(read_file(csv), "previous report\r\n") << program;
    EXPECT_FALSE(any_temporary(root_)) << program;
  }
}

// VESTRA.DAT listing the transport account twice on its line: the column
// takes a transaction twice, so the A/R row carries twice the amount its
// line shows, and the rows still add up to the subtotal.
TEST(CsvVestrasales, ATransactionCountedTwiceInAColumnStillAddsUp) {
  FirmBuilder firm;
  firm.with_defaults();
  std::string vestra_dat;
  for (int k = 0; k < 18; ++k) vestra_dat += k == 16 ? "3800+3800\n" : std::to_string(9000 + k) + "\n";
  firm.add_file("VESTRA.DAT", vestra_dat).add_file("VESTRA.HST", "0,3000-3999/Sales\n");
  CaseSpec c;
  c.record_type = 'R';
  c.name = "ADAMS";
  c.account = "96-001";
  c.case_date = pdate(1996, 3, 5);
  c.group = "CHAPEL";
  c.director = "JD";
  c.services = {amount_line(3800, 100.0f)};
  firm.add_case(c);
  ArSpec a;
  a.name = "ADAMS";
  a.account = "96-001";
  a.date = pdate(1996, 3, 10);
  a.description = "LATE FEE";
  a.amount = 25.0f;
  a.gl_account = 3800;
  firm.add_ar(a);
  ASSERT_TRUE(firm.build());
  const std::string csv = firm.path("vestra.csv");
  RunResult r = ProgramRun("vestrasales", firm.dir()).keys("Y<Enter>M3<Enter>96<Enter>PN").env("ZTCSV", csv).run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  CsvTable t = read_back(csv);
  const int transport = t.column("Transport (3800)");
  ASSERT_GE(transport, 0);
  ASSERT_GE(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0][transport], "200.00");
  EXPECT_EQ(t.rows[1][0], "ar detail");
  EXPECT_EQ(t.rows[1][transport], "50.00");
  EXPECT_EQ(t.rows[1][t.column("Description")], "LATE FEE");
  EXPECT_EQ(t.rows[2][0], "group subtotal");
  EXPECT_EQ(t.rows[2][transport], "250.00");
  std::vector<std::string> grand_row;
  expect_rows_add_up(t, kIdentityFields + 5, 18, &grand_row);
}

// A report that misses records says so on its last row, as on its last
// line: past the group lie two contracts whose dates send the scan back.
TEST(CsvIncomplete, TheLastRowSaysWhyTheReportIsIncomplete) {
  FirmBuilder firm;
  firm.add_location(LocationSpec{}).with_report_printer();
  std::string sales_dat;
  for (int i = 0; i < 11; ++i) sales_dat += "4000-4099\n";
  firm.add_file("SALES.DAT", sales_dat).add_file("SALES.HST", "0,4000-4099/Services\n");
  for (const auto& [name, date] : {std::pair<const char*, PackedDate>{"ADAMS", pdate(1996, 3, 1)},
                                   {"FFONE", 0xFFFFFFFFu}, {"FFTWO", 0xFFFFFFFFu}}) {
    CaseSpec c = preneed_contract(name, std::string(name) + "-1", date, 1, "MAIN");
    c.services = {amount_line(4000, 1000)};
    firm.add_case(c);
  }
  ASSERT_TRUE(firm.build());
  const std::string csv = firm.path("sales.csv");
  RunResult r = ProgramRun("pnsales", firm.dir())
                    .keys("<Enter>Y96<Enter>DPxN")
                    .clock("1996-10-15 10:00")
                    .env("ZTCSV", csv)
                    .run();
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  CsvTable t = read_back(csv);
  ASSERT_FALSE(t.rows.empty());
  EXPECT_EQ(t.rows.front()[t.column("Name")], "ADAMS");
  EXPECT_EQ(t.rows.back()[0], "report incomplete");
  EXPECT_EQ(t.rows.back()[t.column("Name")],
            "ERROR ENDING SCAN OF " + firm.path("zt1") + " - 8 (invalid positioning)");
}

// A firm whose names hold commas, quotes and code page 437 letters.
TEST(CsvNames, CommasQuotesAndCodePage437ComeBackIntact) {
  FirmBuilder firm;
  LocationSpec home;
  home.name = "Caf\x82 \"Chapel\", Inc";
  firm.add_location(home);
  firm.with_report_printer();
  std::string sales_dat;
  for (int i = 0; i < 11; ++i) sales_dat += "4000-4099\n";
  firm.add_file("SALES.DAT", sales_dat).add_file("SALES.HST", "0,4000-4099/Services\n");
  firm.add_director({"ABC", "J\x81rgen, \"Doc\" \x9B"});
  CaseSpec c = preneed_contract("O'Neil, \"Bud\" M\x81ller", "A,1\"2", pdate(1996, 3, 5), 1, "Pre, \"Need\"", "ABC");
  c.record_type = 'R';
  c.case_date = pdate(1996, 3, 1);
  c.comments = "Plan \"A\", \xAB off";
  c.payor_name = "M\x81ller, Ann";
  c.payor_phone = "(615) 555-0100";
  c.services = {amount_line(4000, 1234.5f)};
  firm.add_case(c);
  ArSpec charge;
  charge.name = c.name;
  charge.account = c.account;
  charge.date = pdate(1996, 3, 6);
  charge.description = "CHARGE";
  charge.amount = 1234.5f;
  charge.gl_account = 4000;
  firm.add_ar(charge);
  ASSERT_TRUE(firm.build());

  const std::string name = "O'Neil, \"Bud\" M\xC3\xBCller";
  const std::string csv = firm.path("names.csv");
  RunResult r = ProgramRun("pnsales", firm.dir()).keys("<Enter>Y96<Enter>DPN").env("ZTCSV", csv).run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  CsvTable t = read_back(csv);
  ASSERT_FALSE(t.rows.empty());
  const std::vector<std::string>& detail = t.rows[0];
  EXPECT_EQ(detail[0], "detail");
  EXPECT_EQ(detail[t.column("Location Name")], "Caf\xC3\xA9 \"Chapel\", Inc");
  EXPECT_EQ(detail[t.column("Group")], "Pre, \"Need\"");
  EXPECT_EQ(detail[t.column("Name")], name);
  EXPECT_EQ(detail[t.column("Account")], "A,1\"2");
  EXPECT_EQ(detail[t.column("Date")], "1996-03-05");
  EXPECT_EQ(detail[t.column("Description")], "Plan \"A\", \xC2\xBD o");  // the 13 printed characters
  EXPECT_EQ(detail[t.column("Service Income")], "1234.50");

  r = ProgramRun("arcollect", firm.dir()).keys("<Enter><Enter>P").env("ZTCSV", csv).run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  t = read_back(csv);
  ASSERT_FALSE(t.rows.empty());
  EXPECT_EQ(t.rows[0], (std::vector<std::string>{"account", "J\xC3\xBCrgen, \"Doc\" \xC2\xA2", name, "A,1\"2",
                                                  "Ann M\xC3\xBCller", "(615) 555-0100", "1996-03-01", "1234.50",
                                                  "0.00", ""}));
}

TEST(CsvCollection, QuitWhilePrintingLeavesThePreviousFile) {
  FirmBuilder firm;
  firm.with_defaults();
  CaseSpec c;
  c.record_type = 'R';
  c.name = "ADAMS";
  c.account = "96-100";
  c.director = "ABC";
  c.case_date = pdate(1996, 1, 1);
  firm.add_case(c);
  ArSpec a;
  a.name = "ADAMS";
  a.account = "96-100";
  a.date = pdate(1996, 1, 20);
  a.amount = 10.0f;
  a.gl_account = 4000;
  firm.add_ar(a);
  ASSERT_TRUE(firm.build());
  const std::string csv = firm.path("kept.csv");
  ASSERT_TRUE(write_file(csv, "previous report\r\n"));
  // The set-up string's pause is resumed, the gathering pass takes the
  // next key (answered Y); the last one pauses the report, QUIT aborts it.
  RunResult r = ProgramRun("arcollect", firm.dir()).keys("<Enter><Enter>P~p<Enter>~xY~q<F3>").env("ZTCSV", csv).run();
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  EXPECT_EQ(read_file(csv), "previous report\r\n");
  EXPECT_FALSE(any_temporary(firm.dir()));
}

}  // namespace
}  // namespace zt::test
