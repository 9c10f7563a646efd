// End-to-end runs of how a report ends and where its documents go: a
// pdf:, text: or CSV target is replaced only by a report printed to its
// end (or one that found nothing); QUIT, a spent key script, a start-up
// error and the signals SIGTERM, SIGHUP and SIGINT leave an existing
// document byte for byte as it was and no temporary file beside it.
// Targets that are no document (a data file of the package, on either
// engine) are refused before the report starts; a FIFO is written into
// and stays a FIFO.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"

namespace zt::test {
namespace {

constexpr char kClock[] = "2026-12-24 10:00";
constexpr char kOldPdf[] = "%PDF-1.4 the previous report";
constexpr char kOldCsv[] = "previous,report\r\n";

// The names in `dir` that look like a temporary of a document or CSV file
// (".NAME.XXXXXX").
std::vector<std::string> temporaries(const std::string& dir) {
  std::vector<std::string> found;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 8 && n[0] == '.' && n != "." && n != "..") found.push_back(n);
  }
  closedir(d);
  return found;
}

class RunEnds : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = make_temp_dir("runends");
    firm_ = root_ + "/firm";
    out_ = root_ + "/out";
    ASSERT_EQ(mkdir(out_.c_str(), 0755), 0);
    RunResult r = ProgramRun("ztutil", root_).arg("demo").arg(firm_).run();
    ASSERT_EQ(r.exit_status, 0) << r.describe();
  }
  static void TearDownTestSuite() { remove_tree(root_); }
  void SetUp() override {
    ASSERT_TRUE(write_file(pdf(), kOldPdf));
    ASSERT_TRUE(write_file(csv(), kOldCsv));
  }
  static std::string pdf() { return out_ + "/report.pdf"; }
  static std::string csv() { return out_ + "/report.csv"; }
  static ProgramRun run(const char* program, const std::string& keys) {
    ProgramRun r(program, firm_);
    r.keys(keys).clock(kClock).env("ZTLPT1", "pdf:" + pdf()).env("ZTCSV", csv());
    return r;
  }
  // Both documents as they were before the run, and nothing beside them.
  static void expect_untouched(const std::string& what) {
    EXPECT_EQ(read_file(pdf()), kOldPdf) << what;
    EXPECT_EQ(read_file(csv()), kOldCsv) << what;
    EXPECT_EQ(temporaries(out_), std::vector<std::string>{}) << what;
  }

  static std::string root_;
  static std::string firm_;
  static std::string out_;
};
std::string RunEnds::root_;
std::string RunEnds::firm_;
std::string RunEnds::out_;

TEST_F(RunEnds, OnlyAReportPrintedToItsEndReplacesItsDocuments) {
  RunResult done = run("pnsales", "<Enter>Y96<Enter>DPN").run();
  ASSERT_EQ(done.exit_status, 0) << done.describe();
  EXPECT_EQ(read_file(pdf()).rfind("%PDF-", 0), 0u);
  EXPECT_NE(read_file(pdf()), kOldPdf);
  EXPECT_EQ(read_file(csv()).rfind("Kind,", 0), 0u);
  EXPECT_EQ(temporaries(out_), std::vector<std::string>{});
}

TEST_F(RunEnds, QuitSpentScriptAndStartUpErrorLeaveEveryTargetAsItWas) {
  struct Case {
    const char* what;
    const char* program;
    std::string keys;
    int status;
    std::string cwd;  // empty: the firm
  } cases[] = {
      // The set-up string's pause is resumed; the next key pauses the
      // report itself, and QUIT aborts it.
      {"QUIT at the pause", "pnsales", "<Enter>Y96<Enter>DP~p<Enter>~q<F3>", 1, ""},
      {"QUIT at the pause, vestrasales", "vestrasales", "N<Enter>Y96<Enter>P~p<Enter>~q<F3>", 1, ""},
      {"the key script spent at the statistics question", "pnsales", "<Enter>Y96<Enter>DP", 3, ""},
      {"the key script spent in arcollect's printing", "arcollect", "<Enter><Enter>P~p", 3, ""},
      {"no definition file", "pnsales", "<Enter>Y96<Enter>DPN", 1, root_},
  };
  for (const Case& c : cases) {
    ProgramRun p = run(c.program, c.keys);
    if (!c.cwd.empty()) p.cwd(c.cwd);
    RunResult r = p.run();
    EXPECT_EQ(r.exit_status, c.status) << c.what << "\n" << r.describe();
    expect_untouched(c.what);
  }
}

// The signal comes while the documents are being written: from the print
// command of a CSV run, and from the help program for a PDF run.
TEST_F(RunEnds, SignalsLeaveEveryTargetAsItWas) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    const std::string name = sig == SIGTERM ? "TERM" : sig == SIGHUP ? "HUP" : "INT";
    RunResult r = run("pnsales", "<Enter>Y96<Enter>DPN")
                      .env("ZTLPT1", "|cat >/dev/null; kill -" + name + " $PPID; sleep 2")
                      .run();
    EXPECT_EQ(r.signal, sig) << r.describe();
    expect_untouched("SIG" + name + " from the print command");
  }
  const std::string bin = root_ + "/bin";
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  // (SIGINT is ignored while the help program runs, as a shell's system()
  // does; it came from the print command above.)
  for (int sig : {SIGTERM, SIGHUP}) {
    const std::string name = sig == SIGTERM ? "TERM" : "HUP";
    ASSERT_TRUE(write_file(bin + "/helper", "#!/bin/sh\nkill -" + name + " $PPID\nsleep 2\n"));
    ASSERT_EQ(chmod((bin + "/helper").c_str(), 0755), 0);
    RunResult r = run("pnsales", "<Enter>Y96<Enter>DP<Esc>N").env("PATH", bin + ":/usr/bin:/bin").run();
    EXPECT_EQ(r.signal, sig) << r.describe();
    expect_untouched("SIG" + name + " at the statistics question");
  }
}

// Nothing found: the documents hold what the printer received, whether the
// period is empty on a firm with records or the firm has none.
TEST_F(RunEnds, AReportThatFindsNothingWritesItsDocumentsAsTheyCame) {
  const std::string empty_firm = root_ + "/empty";
  RunResult setup = ProgramRun("ztutil", root_).arg("setup").arg(empty_firm).run();
  ASSERT_EQ(setup.exit_status, 0) << setup.describe();
  for (const std::string& firm : {firm_, empty_firm}) {
    ASSERT_TRUE(write_file(out_ + "/nothing.txt", "previous report"));
    RunResult r = ProgramRun("pnsales", firm)
                      .keys("<Enter>Y90<Enter>DP<Enter>")
                      .clock(kClock)
                      .env("ZTLPT1", "text:" + out_ + "/nothing.txt")
                      .run();
    EXPECT_EQ(r.exit_status, 0) << r.describe();
    EXPECT_TRUE(r.screen_contains("No records were found to print.")) << r.describe();
    EXPECT_NE(read_file(out_ + "/nothing.txt"), "previous report") << firm;
  }
}

// The data files of the package are no documents: refused before the
// report starts, on SQLite files and on the database server alike, and
// they open as before.
TEST_F(RunEnds, DataFilesAreRefusedAsTargets) {
  RunResult pdf_run = ProgramRun("pnsales", firm_)
                          .keys("<Enter>Y96<Enter>DP<F3>")
                          .clock(kClock)
                          .env("ZTLPT1", "pdf:" + firm_ + "/zt1")
                          .run();
  EXPECT_EQ(pdf_run.exit_status, 1) << pdf_run.describe();
  EXPECT_TRUE(pdf_run.screen_contains("LPT1: pdf:" + firm_ + "/zt1: it is a data file of the package"))
      << pdf_run.describe();
  EXPECT_TRUE(pdf_run.printer.empty());

  RunResult csv_run = ProgramRun("arcollect", firm_)
                          .keys("<Enter><Enter>P<Enter>")
                          .clock(kClock)
                          .env("ZTCSV", firm_ + "/ar")
                          .run();
  EXPECT_EQ(csv_run.exit_status, 0) << csv_run.describe();
  // The line holds what fits of the message on the 80-column screen.
  EXPECT_TRUE(csv_run.screen_contains("Can't write the CSV file " + firm_ + "/ar: it is a data")) << csv_run.describe();
  EXPECT_NE(csv_run.printer.find("Total for firm"), std::string::npos);

  for (const char* file : {"zt1", "ar"}) {
    RunResult stat = ProgramRun("ztutil", root_).arg("stat").arg(firm_ + "/" + file).run();
    EXPECT_EQ(stat.exit_status, 0) << stat.describe();
  }
}

TEST_F(RunEnds, AFifoIsWrittenIntoAndStaysAFifo) {
  const std::string fifo = out_ + "/report.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = read_file(fifo); });
  RunResult r = ProgramRun("pnsales", firm_)
                    .keys("<Enter>Y96<Enter>DPN")
                    .clock(kClock)
                    .env("ZTLPT1", "text:" + fifo)
                    .run();
  reader.join();
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_NE(received.find("Grand Total"), std::string::npos) << received.substr(0, 400);
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  unlink(fifo.c_str());

  // The run's own standard output, here a file: written where it stands.
  RunResult out = ProgramRun("pnsales", firm_)
                      .keys("<Enter>Y96<Enter>DPN")
                      .clock(kClock)
                      .env("ZTLPT1", "text:/dev/stdout")
                      .run();
  EXPECT_EQ(out.exit_status, 0) << out.describe();
  EXPECT_NE(out.stdout_text.find("Grand Total"), std::string::npos) << out.describe();
}

}  // namespace
}  // namespace zt::test
