// Runs one of the built programs (build/bin/<program>) against a firm
// directory, driven by a key script, and collects what it produced.
//
// The child gets a clean environment: ZTREST=<firm dir>, ZTKEYS=<key script
// file>, ZTCLOCK, ZTSCREEN=<file>, ZTLPT1..3=<files in the firm dir>,
// PATH=/usr/bin:/bin (so "helper" is not found unless a test adds a
// directory), ZTSERVER when the test process has it (the firm then lives on
// that database server), no ZTUSER, no TERM; cwd is the firm directory.  A program
// still running after the timeout is killed and the run reports timed_out.
//
// Usage:
//   RunResult r = ProgramRun("pnsales", firm.dir()).keys("1<Enter>...").run();
//   EXPECT_EQ(r.exit_status, 0) << r.stderr_text;
//   EXPECT_TRUE(MatchesExpectedFile(r.printer, "pnsales_basic.txt"));
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zt::test {

struct RunResult {
  int exit_status = -1;   // exit status, or -1 when killed by a signal
  int signal = 0;         // the signal that ended it, 0 when it exited
  bool timed_out = false;
  std::string printer;    // bytes that reached LPT1 (LPT2, LPT3 below)
  std::string printer2;
  std::string printer3;
  std::string stdout_text;
  std::string stderr_text;
  // The screens written to ZTSCREEN, one string each: 25 lines joined by
  // "\n" (trailing blanks already removed by the program).
  std::vector<std::string> screens;

  // The last screen ("" when there is none).
  std::string last_screen() const { return screens.empty() ? std::string() : screens.back(); }
  // True when some screen contains the text.
  bool screen_contains(const std::string& text) const;
  // Line `row` (0..24) of screen `index` (negative counts from the end).
  std::string screen_line(int index, int row) const;
  // A readable summary for failure messages: status, stderr, last screen.
  std::string describe() const;
};

class ProgramRun {
 public:
  // `program` is a name under ZT_BIN_DIR ("pnsales", "ztutil") or a path
  // containing "/".
  ProgramRun(std::string program, std::string firm_dir);

  ProgramRun& keys(std::string script);          // ZTKEYS content
  // No ZTKEYS and no ZTSCREEN: a run on command-line options, as from cron.
  ProgramRun& without_key_script();
  ProgramRun& args(std::vector<std::string> a);  // extra command-line arguments
  ProgramRun& clock(std::string clock);          // ZTCLOCK, default "1996-07-15 10:00"
  ProgramRun& arg(std::string a);                // extra command-line argument
  ProgramRun& env(std::string name, std::string value);  // extra or replaced variable
  ProgramRun& unset(std::string name);           // removes a variable of the defaults
  ProgramRun& cwd(std::string dir);              // default: the firm directory
  ProgramRun& timeout(int seconds);              // default 30
  ProgramRun& stdin_text(std::string text);      // standard input (default empty)

  RunResult run() const;

 private:
  std::string program_;
  std::string firm_dir_;
  std::string keys_;
  std::string cwd_;
  std::string stdin_;
  std::vector<std::string> args_;
  std::map<std::string, std::string> env_;
  int timeout_ = 30;
  bool key_script_ = true;
};

// Splits the content of a ZTSCREEN file into screens.
std::vector<std::string> split_screens(const std::string& content);

// Compares `actual` with tests/e2e/expected/<name> (or with the file
// `name` when it is an absolute path).  On mismatch the
// message shows the first differing line of both, with CR, LF and FF made
// visible.  With ZT_UPDATE_EXPECTED=1 in the environment the file is
// written instead (check it by hand before committing it).
::testing::AssertionResult MatchesExpectedFile(const std::string& actual, const std::string& name);

// Makes CR, LF, FF, ESC and other control bytes visible ("<CR>", "<LF>", ...).
std::string visible(const std::string& bytes);

// Reads a whole file ("" when missing).
std::string read_file(const std::string& path);
// The standard output of a /bin/sh command line (for tools such as
// pdfinfo that a test reads back).
std::string command_output(const std::string& command);
// Writes a whole file; false on failure.
bool write_file(const std::string& path, const std::string& content);
// A fresh temporary directory (mkdtemp) and its recursive removal.
std::string make_temp_dir(const char* prefix = "zt");
void remove_tree(const std::string& dir);

}  // namespace zt::test
