/*
 * Drives the whole report sequence with scripted keys and captured printer output, and checks the
 * exit status, the screen messages and the printed bytes. The tests start from a program's
 * profile, replace callbacks or file settings in it, and hand it to the fixture's run(), which
 * starts a fresh console on the key string. The fixture builds a small firm and makes its
 * directory the current one, so the definition files can be named without a path. Each key string
 * must answer the prompts in the order the run reaches them.
 */
#include "engine/run.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/screen.h"
#include "data/file_table.h"
#include "engine/definitions.h"
#include "engine/engine_testutil.h"
#include "engine/groups.h"
#include "engine/page.h"
#include "engine/profile.h"
#include "print/printer.h"
#include "tests/support/program_profiles.h"

namespace zt {
namespace {

using test::FirmBuilder;
using test::PrintCapture;
using test::ScriptedConsole;

// Answers the selection questions of pnsales: Enter for all locations, M for a month, 2 for
// February, 96 for the year, and a last Enter that accepts the default D for sales detail.
const char* const kSelect = "<Enter>M2<Enter>96<Enter><Enter>";

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    firm.with_defaults();
    // Eleven empty lines: enough for the tests that set definition_lines to 11, one too few for
    // the test that asks for 12.
    firm.add_file("SALES.DAT", std::string(11, '\n'));
    firm.add_file("SALES.HST", "0,3000-3999/Merchandise\n");
    ASSERT_TRUE(firm.build());
    test::point_environment_at(firm.dir());
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(firm.dir().c_str()), 0);
  }
  // The working directory belongs to the whole process, so it is put back for the tests that
  // follow.
  void TearDown() override { EXPECT_EQ(chdir(cwd), 0); }
  // Runs pnsales' profile with the body and the keys; the exit status.
  int run(ReportProfile p, const std::string& keys, int argc = 1) {
    console.reset();  // ends the previous console before the next starts
    console = std::make_unique<ScriptedConsole>(keys);
    char arg0[] = "pnsales", arg1[] = "trace";
    char* argv[] = {arg0, arg1, nullptr};
    return run_summary_report(p, argc, argv);
  }
  // A minimal scan body: one group with one amount and one call, so that group_head() is set and
  // the run goes on to the totals. If the group can't be entered it ends with nothing added.
  static int one_sale() {
    if (enter_sale_group(1, "G") != 0) return kScanEnded;
    double amounts[kMaxColumns] = {};
    amounts[10] = 12.5;
    add_sale(amounts);
    count_call(1);
    return kScanEnded;
  }

  FirmBuilder firm;
  char cwd[4096];
  std::unique_ptr<ScriptedConsole> console;
};

// After P chooses the printer, the n answers the statistics question, which comes up while the
// totals are finished. With argc at 1 the trace flag must stay off.
TEST_F(RunTest, FinishedReport) {
  ReportProfile p = pnsales_profile();
  bool traced = false;
  p.scan = [&] {
    traced = run_state().trace;
    return one_sale();
  };
  PrintCapture capture;
  EXPECT_EQ(run(p, std::string(kSelect) + "Pn"), 0);
  EXPECT_FALSE(traced);
  std::string out = capture.bytes();
  // rfind with position 0 can match only at the start, so this tests that the output begins with
  // the setup string.
  EXPECT_EQ(out.rfind("<SETUP-R>", 0), 0u);
  EXPECT_NE(out.find("Grand Total"), std::string::npos);
  // Six characters: the form feed and the five of <END>.
  EXPECT_EQ(out.substr(out.size() - 6), "\f<END>");
  EXPECT_TRUE(console->saw("Ready to print Preneed Sales Summary Report."));
  EXPECT_TRUE(console->saw("Do you want statistics? (Y/N) N"));
}

// The body returns kScanStopped, which ends the run quietly before the totals, so no key is needed
// for the statistics question.
TEST_F(RunTest, OneArgumentSwitchesTracingOn) {
  ReportProfile p = pnsales_profile();
  bool traced = false;
  p.scan = [&] {
    traced = run_state().trace;
    return kScanStopped;
  };
  EXPECT_EQ(run(p, std::string(kSelect) + "P", 2), 0);
  EXPECT_TRUE(traced);
}

// The x answers the error message. With no group and no incomplete mark the run prints no form
// feed, so only the setup and end strings reach the printer.
TEST_F(RunTest, NothingFound) {
  ReportProfile p = pnsales_profile();
  p.scan = [] { return kScanEnded; };
  PrintCapture capture;
  EXPECT_EQ(run(p, std::string(kSelect) + "Px"), 0);
  EXPECT_EQ(capture.bytes(), "<SETUP-R><END>");
  EXPECT_TRUE(console->saw("No records were found to print."));
}

// Both failures come from load_columns, before the data files are opened or a question is asked;
// the x answers the error message.
TEST_F(RunTest, StartUpFailuresEndWithStatusOne) {
  ReportProfile p = pnsales_profile();
  p.column_file = "NONE.DAT";
  EXPECT_EQ(run(p, "x"), 1);
  EXPECT_TRUE(console->saw("Can't open NONE.DAT, error 2"));
  p = pnsales_profile();
  p.definition_lines = 12;
  EXPECT_EQ(run(p, "x"), 1);
  EXPECT_TRUE(console->saw("Invalid SALES.DAT format: not enough lines."));
}

// The y answers the A/R question and F3 quits at the location prompt. That is before printer
// selection, so nothing is captured, and quitting counts as a normal end with status 0.
TEST_F(RunTest, QuitAtTheSelectionUsesTheProgramsCloseDown) {
  ReportProfile p = vestrasales_profile();
  p.column_file = "SALES.DAT";
  p.definition_lines = 11;
  p.histogram_file = "SALES.HST";
  int closed = 0;
  p.close_down = [&] {
    ++closed;
    // The run calls either the profile's close-down or close_files, so a replacement has to close
    // the files itself.
    close_files();
  };
  PrintCapture capture;
  EXPECT_EQ(run(p, "y<F3>"), 0);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(console->saw("Do you want to scan prior AR records for sales information? (Y/N)"));
  EXPECT_EQ(capture.bytes(), "");
}

TEST_F(RunTest, ArGatheringAndItsFailure) {
  ReportProfile p = vestrasales_profile();
  p.column_file = "SALES.DAT";
  p.definition_lines = 11;
  p.histogram_file = "SALES.HST";
  bool ar_flag = false;
  std::string row23;
  // Captured by reference, so changing it between the two runs changes what the same callback
  // returns.
  int gathered = kGatherStopped;
  p.gather_ar = [&] {
    ar_flag = run_state().ar_scan;
    // Row 23 is read inside the callback because the sequence writes to that row again later.
    row23 = screen_row_text(23);
    return gathered;
  };
  int closed = 0;
  p.close_down = [&] {
    ++closed;
    close_files();
  };
  bool scanned = false;
  p.scan = [&] {
    scanned = true;
    return kScanEnded;
  };
  // The operator's QUIT at the pause ends the run quietly; a failure ends
  // it with exit status 1.  Neither runs the body.
  EXPECT_EQ(run(p, "Y<Enter>M2<Enter>96<Enter>P"), 0);
  EXPECT_TRUE(ar_flag);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(row23, " Sorting A/R file now...");
  gathered = kGatherFailed;
  EXPECT_EQ(run(p, "Y<Enter>M2<Enter>96<Enter>P"), 1);
  EXPECT_EQ(closed, 2);
  EXPECT_FALSE(scanned);
}

// A scan that ends on an error status is reported with the case file's
// path, and the report is finished with what was gathered, then says on
// its last line that it is incomplete, and the run ends with exit status 1;
// end of file is the normal end and says nothing.
TEST_F(RunTest, ScanEndingOnAnErrorStatus) {
  // Status 2 is an I/O error, status 9 the end of file.
  for (int status : {2, 9}) {
    ReportProfile p = pnsales_profile();
    p.scan = [status] {
      one_sale();
      btrv_errno = static_cast<int16_t>(status);
      return kScanEnded;
    };
    PrintCapture capture;
    // The error message takes one key, the x, before the statistics question gets its n.
    const std::string keys = std::string(kSelect) + (status == 2 ? "Pxn" : "Pn");
    EXPECT_EQ(run(p, keys), status == 2 ? 1 : 0) << status;
    EXPECT_EQ(console->saw("Error ending scan of " + firm.path("zt1") + " - 2"), status == 2);
    const std::string out = capture.bytes();
    const size_t total = out.find("Grand Total");
    const size_t incomplete =
        out.find("*** REPORT INCOMPLETE: ERROR ENDING SCAN OF " + firm.path("zt1") + " - 2 (I/O error) ***");
    EXPECT_NE(total, std::string::npos) << status;
    if (status == 2) {
      ASSERT_NE(incomplete, std::string::npos) << out;
      EXPECT_GT(incomplete, total);
      EXPECT_EQ(out.substr(out.find('\f', incomplete)), "\f<END>");  // the last line of the report
    } else {
      EXPECT_EQ(out.find("REPORT INCOMPLETE"), std::string::npos);
    }
  }
  // Nothing gathered before the error: the paper still says so.
  ReportProfile p = pnsales_profile();
  p.scan = [] {
    btrv_errno = kStatusIoError;
    return kScanEnded;
  };
  PrintCapture capture;
  // Two messages need a key here: the scan error first, then the one about no records.
  EXPECT_EQ(run(p, std::string(kSelect) + "Pxx"), 1);
  EXPECT_TRUE(console->saw("No records were found to print."));
  EXPECT_NE(capture.bytes().find("*** REPORT INCOMPLETE: ERROR ENDING SCAN OF "), std::string::npos);
}

// Code 1 still ends the page: the form feed and end string are printed, but no subtotal or total.
// The abort path calls close_files directly, so the counter in close_down stays at 0.
TEST_F(RunTest, AbortWhilePausedEndsThePage) {
  ReportProfile p = pnsales_profile();
  int closed = 0;
  p.close_down = [&] { ++closed; };
  p.scan = [] {
    one_sale();
    throw PrintAbort{1};
    // Never reached, but it gives the lambda its return type; without it the type would be deduced
    // as void and would not fit scan.
    return kScanEnded;
  };
  PrintCapture capture;
  EXPECT_EQ(run(p, std::string(kSelect) + "P"), 1);
  std::string out = capture.bytes();
  EXPECT_EQ(out.find("Grand Total"), std::string::npos);
  EXPECT_EQ(out.find("Group Subtotal"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 6), "\f<END>");
  EXPECT_EQ(closed, 0);  // no program close-down after an abort
}

// With code 2 neither the form feed nor the end string may follow what was already printed.
TEST_F(RunTest, AbortAtAPrinterFaultPrintsNothingMore) {
  ReportProfile p = pnsales_profile();
  p.scan = [] {
    one_sale();
    throw PrintAbort{2};
    return kScanEnded;
  };
  PrintCapture capture;
  EXPECT_EQ(run(p, std::string(kSelect) + "P"), 1);
  std::string out = capture.bytes();
  EXPECT_EQ(out.find("<END>"), std::string::npos);
  EXPECT_NE(out.back(), '\f');
}

// F3 at printer selection gives status 1, unlike a quit at the period questions, which gives 0.
TEST_F(RunTest, AbandonedPrinterSelection) {
  ReportProfile p = pnsales_profile();
  bool scanned = false;
  p.scan = [&] {
    scanned = true;
    return kScanEnded;
  };
  EXPECT_EQ(run(p, std::string(kSelect) + "<F3>"), 1);
  EXPECT_FALSE(scanned);
}

}  // namespace
}  // namespace zt
