// End-to-end runs of arcollect against small firms: the dialogue, the
// gathering rules (balances, last payment, filters, notes, payor names),
// the page and summary layout, the exit statuses and the sort file's guard.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

constexpr int kCharge = 4000;
constexpr int kPayment = 1110;

// The keys of the dialogue: counselor, location, then P at the printer.
std::string dialogue(const std::string& counselor, const std::string& location) {
  return counselor + "<Enter>" + location + "<Enter>P";
}

CaseSpec account(const std::string& name, const std::string& number, const std::string& director,
                 PackedDate date, int location = 1) {
  CaseSpec c;
  c.record_type = 'R';
  c.name = name;
  c.account = number;
  c.director = director;
  c.case_date = date;
  c.location = location;
  return c;
}

ArSpec tx(const std::string& name, const std::string& number, PackedDate date, float amount,
          int gl = kCharge) {
  ArSpec a;
  a.name = name;
  a.account = number;
  a.date = date;
  a.description = gl == kPayment ? "PAYMENT" : "CHARGE";
  a.amount = amount;
  a.gl_account = gl;
  return a;
}

// Whether the data file is there, on disk or on the database server.
bool file_exists(const std::string& path) {
  bool exists = false;
  return data_file_exists(path, &exists) == 0 && exists;
}

// Two directors over two locations; one director is missing from the
// directors file.  Covers balances, the last payment rule, notes and payor
// names.
void build_small_firm(FirmBuilder& firm) {
  firm.with_defaults();
  LocationSpec second;
  second.number = 2;
  second.name = "TEST FUNERAL HOME EAST";
  firm.add_location(second);
  firm.add_director({"ABC", "ALICE B CARTER"});

  // 500.00 charge, -100.00 payment on 1110: 400.00, last payment -100.00.
  CaseSpec brown = account("BROWN", "96-001", "ABC", pdate(1996, 1, 5));
  brown.payor_name = "BROWN, MARY";
  brown.payor_phone = "(615) 555-1234";
  brown.notes = {"Promised to pay the rest by August", "", "Call after 5 pm"};
  firm.add_case(brown)
      .add_ar(tx("BROWN", "96-001", pdate(1996, 1, 10), 500.00f))
      .add_ar(tx("BROWN", "96-001", pdate(1996, 2, 1), -100.00f, kPayment));

  // Adds up to 0.004: left out.
  CaseSpec clark = account("CLARK", "96-002", "ABC", pdate(1996, 1, 6));
  clark.payor_name = "CLARK, TOM";
  firm.add_case(clark).add_ar(tx("CLARK", "96-002", pdate(1996, 1, 12), 0.004f));

  // A credit of -5.00: printed; its only transaction is the first one, so
  // there is no last payment.
  CaseSpec davis = account("DAVIS", "96-003", "XYZ", pdate(1996, 2, 3));
  davis.payor_name = "DAVIS,JOHN";  // no blank after the comma
  davis.payor_phone = "555-0003";
  firm.add_case(davis).add_ar(tx("DAVIS", "96-003", pdate(1996, 2, 4), -5.00f, kPayment));

  // The only payment is the first transaction: no last payment.
  CaseSpec evans = account("EVANS", "96-004", "XYZ", pdate(1996, 2, 9), 2);
  evans.payor_name = "EVANS, ANN/ESTATE OF R EVANS";
  firm.add_case(evans)
      .add_ar(tx("EVANS", "96-004", pdate(1996, 2, 10), -50.00f, kPayment))
      .add_ar(tx("EVANS", "96-004", pdate(1996, 2, 20), 300.00f));

  // First note line blank, later ones full: no notes printed.
  CaseSpec foster = account("FOSTER", "96-005", "ABC", pdate(1996, 3, 1), 2);
  foster.payor_name = "ROBERT FOSTER";  // no comma
  foster.notes = {"", "Second note line", "Third note line", "Fourth note line"};
  firm.add_case(foster)
      .add_ar(tx("FOSTER", "96-005", pdate(1996, 3, 2), 1250.50f))
      .add_ar(tx("FOSTER", "96-005", pdate(1996, 4, 1), -250.25f, 4100))
      .add_ar(tx("FOSTER", "96-005", pdate(1996, 5, 1), 10.00f));

  // No transactions at all: left out.
  firm.add_case(account("GREEN", "96-006", "ABC", pdate(1996, 3, 2)));
  ASSERT_TRUE(firm.build());
}

TEST(Arcollect, AllCounselorsAllLocations) {
  FirmBuilder firm;
  build_small_firm(firm);
  RunResult r = ProgramRun("arcollect", firm.dir()).keys(dialogue("", "")).run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "arcollect_all.txt"));
  EXPECT_TRUE(r.screen_contains("Counselor: ALL"));
  EXPECT_TRUE(r.screen_contains("4 records found."));
  EXPECT_FALSE(file_exists(firm.path("fdsort.tmp")));
}

TEST(Arcollect, OneCounselorAndOneLocation) {
  FirmBuilder firm;
  build_small_firm(firm);
  // Typed in lower case; one director: no summary page.
  RunResult r = ProgramRun("arcollect", firm.dir()).keys(dialogue("abc", "")).run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "arcollect_counselor.txt"));
  EXPECT_TRUE(r.screen_contains("Counselor: ABC"));

  // Location 2 only; an out-of-range number is asked again.
  r = ProgramRun("arcollect", firm.dir()).keys(dialogue("", "3<Enter>2")).run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "arcollect_location.txt"));
}

TEST(Arcollect, NothingToReport) {
  FirmBuilder firm;
  firm.with_defaults();
  firm.add_case(account("CLARK", "96-002", "ABC", pdate(1996, 1, 6)))
      .add_ar(tx("CLARK", "96-002", pdate(1996, 1, 12), 100.00f))
      .add_ar(tx("CLARK", "96-002", pdate(1996, 1, 13), -100.00f, kPayment));
  ASSERT_TRUE(firm.build());
  RunResult r = ProgramRun("arcollect", firm.dir()).keys(dialogue("", "") + "<Enter>").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(r.screen_contains("No records were found."));
  EXPECT_EQ(r.printer, "<SETUP-R><END>");
  EXPECT_FALSE(file_exists(firm.path("fdsort.tmp")));
}

TEST(Arcollect, QuitInTheDialogueEndsWithStatusOne) {
  FirmBuilder firm;
  build_small_firm(firm);
  for (const char* keys : {"<F3>", "<Enter><F3>", "<Enter><Enter><F3>"}) {
    RunResult r = ProgramRun("arcollect", firm.dir()).keys(keys).run();
    EXPECT_EQ(r.exit_status, 1) << keys << r.describe();
    EXPECT_EQ(r.printer, "") << keys;
  }
}

TEST(Arcollect, MissingFileAtStartUpEndsWithStatusOne) {
  struct Missing {
    const char* file;
    const char* message;
  };
  for (const Missing& m : {Missing{"ar", "error opening "}, Missing{"fd", "Can't open "}}) {
    FirmBuilder firm;
    firm.with_defaults().omit_file(m.file);
    ASSERT_TRUE(firm.build());
    RunResult r = ProgramRun("arcollect", firm.dir()).keys("<Enter>").run();
    EXPECT_EQ(r.exit_status, 1) << m.file << r.describe();
    EXPECT_TRUE(r.screen_contains(m.message + firm.path(m.file) + " - 12")) << r.describe();
    EXPECT_EQ(r.printer, "");
  }
}

// A director that begins with a zero byte sorts first; its accounts are
// printed and counted into the next director's total.
TEST(Arcollect, AccountWithoutDirectorCountsIntoTheNextDirector) {
  FirmBuilder firm;
  firm.with_defaults();
  firm.add_director({"ABC", "ALICE B CARTER"});
  firm.add_case(account("NOBODY", "96-300", "", pdate(1996, 5, 1)))
      .add_ar(tx("NOBODY", "96-300", pdate(1996, 5, 2), 3.00f))
      .add_case(account("SOMEBODY", "96-301", "ABC", pdate(1996, 4, 1)))
      .add_ar(tx("SOMEBODY", "96-301", pdate(1996, 4, 2), 4.00f));
  ASSERT_TRUE(firm.build());
  RunResult r = ProgramRun("arcollect", firm.dir()).keys(dialogue("", "")).run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_LT(r.printer.find("NOBODY"), r.printer.find("SOMEBODY"));
  EXPECT_EQ(r.printer.find("Director:"), std::string::npos);  // the page began without one
  EXPECT_NE(r.printer.find("Total for this director:      7.00"), std::string::npos);
  EXPECT_EQ(r.printer.find("Total for firm"), std::string::npos);
}

TEST(Arcollect, OnlyTheFirst200TransactionsCount) {
  FirmBuilder firm;
  firm.with_defaults();
  firm.add_case(account("HUGHES", "96-010", "ABC", pdate(1996, 1, 2)));
  for (int i = 0; i < 250; ++i)
    firm.add_ar(tx("HUGHES", "96-010", pdate(1996, 1 + i / 28, 1 + i % 28), 1.00f));
  // The account after it is still read from its own first transaction.
  firm.add_case(account("IVES", "96-011", "ABC", pdate(1996, 1, 3)))
      .add_ar(tx("IVES", "96-011", pdate(1996, 1, 4), 7.00f));
  ASSERT_TRUE(firm.build());
  RunResult r = ProgramRun("arcollect", firm.dir()).keys(dialogue("", "")).run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_NE(r.printer.find("   200.00      0.00 00/00/00"), std::string::npos) << visible(r.printer);
  EXPECT_NE(r.printer.find("     7.00      0.00 00/00/00"), std::string::npos);
  EXPECT_NE(r.printer.find("Total for this director:    207.00"), std::string::npos);
}

// The last page of the printer output (after the last form feed that
// starts a page).
std::string last_page(const std::string& printer) {
  size_t end = printer.rfind('\f');
  size_t start = printer.rfind('\f', end - 1);
  return printer.substr(start + 1, end - start - 1);
}

TEST(Arcollect, SummaryOf60DirectorsKeepsTheLastInLine50) {
  FirmBuilder firm;
  firm.with_defaults();
  for (int d = 1; d <= 60; ++d) {
    std::string initials = strprintf("D%02d", d);
    std::string name = strprintf("ACCOUNT %02d", d);
    firm.add_director({initials, strprintf("DIRECTOR %02d", d)});
    firm.add_case(account(name, strprintf("96-%03d", d), initials, pdate(1996, 1, 1)))
        .add_ar(tx(name, strprintf("96-%03d", d), pdate(1996, 1, 2), static_cast<float>(d)));
  }
  ASSERT_TRUE(firm.build());
  RunResult r = ProgramRun("arcollect", firm.dir()).keys(dialogue("", "")).run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();

  std::string summary = last_page(r.printer);
  EXPECT_NE(summary.find("DIRECTOR 49"), std::string::npos);
  EXPECT_EQ(summary.find("DIRECTOR 50"), std::string::npos);
  EXPECT_EQ(summary.find("DIRECTOR 59"), std::string::npos);
  // Line 50 of the list (printer line 59) shows the last director.
  size_t line59 = 0;
  for (int i = 0; i < 59; ++i) line59 = summary.find('\n', line59) + 1;
  EXPECT_EQ(summary.substr(line59, summary.find('\n', line59) - line59),
            "\r" + std::string(26, ' ') + "DIRECTOR 60\r" + std::string(59, ' ') + "    60.00");
  // 1 + 2 + ... + 60 = 1830.
  EXPECT_NE(summary.find("Total for firm:   1830.00"), std::string::npos);
}

// Each account takes 7 lines (2, 4 notes, a blank).  The page end is only
// tested before an account: the 8th begins on line 56 and ends on line 61,
// the 9th goes to a new page that repeats the director line.
TEST(Arcollect, AccountsAreNeverSplitAcrossPages) {
  FirmBuilder firm;
  firm.with_defaults();
  firm.add_director({"ABC", "ALICE B CARTER"});
  for (int i = 1; i <= 9; ++i) {
    std::string name = strprintf("ACCOUNT %d", i);
    CaseSpec c = account(name, "96-200", "ABC", pdate(1996, 2, i));
    c.notes = {"note one", "note two", "note three", "note four"};
    firm.add_case(c).add_ar(tx(name, "96-200", pdate(1996, 2, 10), 1.00f));
  }
  ASSERT_TRUE(firm.build());
  RunResult r = ProgramRun("arcollect", firm.dir()).keys(dialogue("", "")).run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();

  size_t ff = r.printer.find('\f');
  ASSERT_NE(ff, std::string::npos);
  std::string page1 = r.printer.substr(0, ff), page2 = r.printer.substr(ff + 1);
  EXPECT_EQ(std::count(page1.begin(), page1.end(), '\n'), 61);
  EXPECT_NE(page1.find("ACCOUNT 8"), std::string::npos);
  EXPECT_EQ(page1.find("ACCOUNT 9"), std::string::npos);
  EXPECT_NE(page2.find("page:  2"), std::string::npos);
  EXPECT_NE(page2.find("Director: ALICE B CARTER"), std::string::npos);
  EXPECT_NE(page2.find("ACCOUNT 9"), std::string::npos);
  EXPECT_NE(page2.find("Total for this director:      9.00"), std::string::npos);
  EXPECT_EQ(page2.find("Total for firm"), std::string::npos);  // one director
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

TEST(Arcollect, KeyDuringGatheringAnsweredNoPrintsWhatWasGathered) {
  FirmBuilder firm;
  firm.with_defaults();
  use_one_character_setup(firm);
  for (const char* name : {"ADAMS", "BAKER", "COOPER"}) {
    int day = name[0] - 'A' + 1;
    firm.add_case(account(name, "96-100", "ABC", pdate(1996, 1, day)))
        .add_ar(tx(name, "96-100", pdate(1996, 1, 20), 10.00f));
  }
  ASSERT_TRUE(firm.build());
  // The first key pauses the printing of the set-up string (resumed); the
  // next is seen at the first case (answered Y), the last at the second
  // case (answered N).
  RunResult r =
      ProgramRun("arcollect", firm.dir()).keys(dialogue("", "") + "~p<Enter>~xY~N").run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(r.screen_contains("Do you want to continue? (Y/N)"));
  EXPECT_NE(r.printer.find("ADAMS"), std::string::npos);
  EXPECT_EQ(r.printer.find("BAKER"), std::string::npos);
  EXPECT_EQ(r.printer.find("COOPER"), std::string::npos);
  EXPECT_NE(r.printer.find("Total for this director:     10.00"), std::string::npos);
}

TEST(Arcollect, QuitWhilePrintingAbortsAndRemovesTheSortFile) {
  FirmBuilder firm;
  firm.with_defaults();
  use_one_character_setup(firm);
  firm.add_case(account("ADAMS", "96-100", "ABC", pdate(1996, 1, 1)))
      .add_ar(tx("ADAMS", "96-100", pdate(1996, 1, 20), 10.00f));
  ASSERT_TRUE(firm.build());
  // The set-up string's pause is resumed, the gathering pass takes the
  // next key (answered Y); the last one pauses the report before its first
  // character, and QUIT aborts: a form feed and the end string close it.
  RunResult r =
      ProgramRun("arcollect", firm.dir()).keys(dialogue("", "") + "~p<Enter>~xY~q<F3>").run();
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  EXPECT_EQ(visible(r.printer), visible("S\f<END>"));
  EXPECT_TRUE(r.screen_contains("Printing paused"));
  EXPECT_FALSE(file_exists(firm.path("fdsort.tmp")));
}

// A second run with the same A/R directory waits while the first one holds
// the sort file, and leaves that file alone.
TEST(Arcollect, SecondRunDoesNotTouchTheSortFileInUse) {
  FirmBuilder firm;
  build_small_firm(firm);
  std::string sort_path = firm.path("fdsort.tmp");
  ASSERT_TRUE(write_file(sort_path, "in use by another run"));
  OtherRunGuard other(sort_path);
  ASSERT_TRUE(other.held());

  // Busy: one key tries again, QUIT gives up.
  RunResult r = ProgramRun("arcollect", firm.dir()).keys(dialogue("", "") + "<Enter><F3>").run();
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  EXPECT_TRUE(r.screen_contains("fdsort.tmp busy, press any key to continue or QUIT to abort."));
  EXPECT_EQ(read_file(sort_path), "in use by another run");

  other.release();  // the other run has ended
  r = ProgramRun("arcollect", firm.dir()).keys(dialogue("", "")).run();
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(MatchesExpectedFile(r.printer, "arcollect_all.txt"));
  EXPECT_FALSE(file_exists(sort_path));
}

// The dialogue's runs above, given as options with no key script.
TEST(Arcollect, OptionsPrintWhatTheDialoguePrints) {
  FirmBuilder firm;
  build_small_firm(firm);
  struct Case {
    std::vector<std::string> options;
    const char* expected;
  };
  const Case cases[] = {
      {{"--counselor", "all"}, "arcollect_all.txt"},
      {{"--location", "all", "--printer", "1"}, "arcollect_all.txt"},
      {{"--counselor", "abc"}, "arcollect_counselor.txt"},
      {{"--location", "2"}, "arcollect_location.txt"},
  };
  for (const Case& c : cases) {
    RunResult r = ProgramRun("arcollect", firm.dir()).without_key_script().args(c.options).run();
    ASSERT_EQ(r.exit_status, 0) << c.expected << r.describe();
    EXPECT_TRUE(MatchesExpectedFile(r.printer, c.expected));
    EXPECT_FALSE(file_exists(firm.path("fdsort.tmp")));
  }
  // A location the firm does not have, and the summary reports' period.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--location", "3"},
                                       std::vector<std::string>{"--month", "1996-03"}}) {
    RunResult r = ProgramRun("arcollect", firm.dir()).without_key_script().args(bad).run();
    EXPECT_EQ(r.exit_status, 2) << r.describe();
    EXPECT_NE(r.stderr_text.find(bad.front()), std::string::npos) << r.stderr_text;
    EXPECT_EQ(r.printer, "");
  }
}

}  // namespace
}  // namespace zt::test
