// The console probe on a real terminal: an 80 x 25 tmux window on a private
// tmux server.  Keys go in as tmux sends them; the pane shows what is drawn.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace {

const std::string kTestBin = std::string(ZT_BIN_DIR) + "/../testbin";

// A file that does not exist yet reads as empty, which the polling below relies on.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns what the command wrote to standard output. Its exit status is ignored, and a failed
// popen gives an empty string.
std::string run_output(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Polls every 50 ms for up to 10 seconds. The check after the loop catches a condition that came
// true during the last sleep.
bool wait_until(const std::function<bool()>& done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// Gives each test its own tmux server, temporary directory and shell. Keys are typed into the
// pane, and results are read from the pane text and from files in the directory.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping leaves SetUp early, but TearDown still runs; started_ and dir_ tell it what there
    // is to remove.
    if (system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    char tmpl[] = "/tmp/zt-term-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Process number and test name keep test runs that overlap from sharing a server.
    socket_ = "zt-console-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The stand-in help program is the "helper" found through PATH.
    ASSERT_EQ(symlink((kTestBin + "/fakehelper").c_str(), (dir_ + "/helper").c_str()), 0);
    // The user's tmux settings are kept out with -f /dev/null. The single quotes stand inside
    // double quotes, so the outer shell already expands $PATH, while the lone $ of the prompt
    // stays as it is. The test directory comes first in PATH, so its helper is found before
    // another one.
    std::string cmd = tmux() + " -f /dev/null new-session -d -s t -x 80 -y 25 \"env PS1='PROBE$ ' PATH='" + dir_ +
                      ":$PATH' ZT_FAKEHELPER_LOG='" + dir_ + "/help.log' TERM=screen sh\"";
    ASSERT_EQ(system(cmd.c_str()), 0);
    started_ = true;
    ASSERT_TRUE(wait_until([&] { return pane().find("PROBE$") != std::string::npos; }));
    // Records the terminal modes before a program has changed them; expect_shell_back compares
    // against this file.
    send("stty -g > " + dir_ + "/stty.before", "Enter");
  }
  void TearDown() override {
    if (started_) system((tmux() + " kill-server >/dev/null 2>&1").c_str());
    if (!dir_.empty()) system(("rm -rf '" + dir_ + "'").c_str());
  }

  std::string tmux() const { return "tmux -u -L '" + socket_ + "'"; }
  std::string pane() { return run_output(tmux() + " capture-pane -p -t t"); }
  // Types the literal text first, then the named keys. With -l tmux does not take a word such as
  // Enter for a key name. The text goes to the shell in single quotes and so must not contain one.
  void send(const std::string& literal, const std::string& keys = "") {
    if (!literal.empty()) {
      ASSERT_EQ(system((tmux() + " send-keys -t t -l '" + literal + "'").c_str()), 0);
    }
    if (!keys.empty()) {
      ASSERT_EQ(system((tmux() + " send-keys -t t " + keys).c_str()), 0);
    }
  }
  // The shell shows its prompt as the pane's last line (a command typed
  // earlier would be echoed before the prompt).
  bool prompt_shown() {
    std::string p = pane();
    size_t end = p.find_last_not_of(" \n");
    // PROBE$ has six characters, so it starts five before the last non-blank one; the length check
    // keeps end - 5 from wrapping below zero.
    return end != std::string::npos && end >= 5 && p.compare(end - 5, 6, "PROBE$") == 0;
  }
  std::string log() { return read_all(dir_ + "/log"); }
  bool log_has(const std::string& s) { return log().find(s) != std::string::npos; }

  // Waits for the log and for the window on the pane, so that keys are not sent before the probe
  // has drawn its screen.
  void start_probe() {
    send(kTestBin + "/consoleprobe " + dir_ + "/log", "Enter");
    ASSERT_TRUE(wait_until([&] { return log_has("ready"); })) << pane();
    ASSERT_TRUE(wait_until([&] { return pane().find("Console probe") != std::string::npos; }));
  }
  // The number starts at offset 6, behind "ready" and one more character. Call it after
  // start_probe has succeeded: substr throws when the log is shorter than that.
  int probe_pid() { return std::atoi(log().substr(6).c_str()); }

  // After the probe ended the shell has the pane and the terminal modes
  // back as they were.
  void expect_shell_back() {
    ASSERT_TRUE(wait_until([&] { return pane().find("Console probe") == std::string::npos; })) << pane();
    ASSERT_TRUE(wait_until([&] { return prompt_shown(); })) << pane();
    send("stty -g > " + dir_ + "/stty.after", "Enter");
    // The shell creates the file before stty writes to it, so the wait is for content, not for
    // existence.
    ASSERT_TRUE(wait_until([&] { return !read_all(dir_ + "/stty.after").empty(); }));
    EXPECT_EQ(read_all(dir_ + "/stty.after"), read_all(dir_ + "/stty.before"));
    // The typed command must be visible behind the prompt, which shows that echo works again.
    EXPECT_NE(pane().find("PROBE$ stty -g > " + dir_ + "/stty.after"), std::string::npos) << pane();
  }

  std::string dir_, socket_;
  bool started_ = false;
};

TEST_F(TerminalTest, KeysDecodedScreenDrawnAndTerminalRestored) {
  start_probe();
  std::string screen = pane();
  // The top line of the frame has no shadow beside it; the shadow column starts one row lower, one
  // column to the left of the frame.
  EXPECT_NE(screen.find("                             ╒═════════════════════╕\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("                            ▌│   Console probe     │\n"), std::string::npos);
  EXPECT_NE(screen.find("                            ▌╘═════════════════════╛\n"), std::string::npos);
  EXPECT_NE(screen.find("                            ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀\n"), std::string::npos);
  EXPECT_NE(screen.find("\n Message row 22\n Press keys; q ends\n"), std::string::npos);

  send("", "F2 F3 F10 Up Down Left Right DC BSpace C-h Home End PPage NPage Enter");
  // One line for each key sent, in order. BSpace and C-h both arrive as 0008, hence the pair.
  const char* expected = "073C\n073D\n0744\n0748\n0750\n074B\n074D\n0753\n0008\n0008\n0747\n074F\n0749\n0751\n000D\n";
  // Enter was sent last, so once 000D is logged the keys before it have been handled too.
  ASSERT_TRUE(wait_until([&] { return log_has("000D\n"); })) << log();
  EXPECT_NE(log().find(expected), std::string::npos) << log();

  // A lone Esc is the help key: the help program runs, the screen comes back.
  send("", "Escape");
  ASSERT_TRUE(wait_until([&] { return log_has("071B\n"); })) << log();
  EXPECT_EQ(read_all(dir_ + "/help.log"), "offset=0 context=0 zeros=1\n");
  // The log line can be there before the redraw, so the pane is polled before the window is
  // checked.
  ASSERT_TRUE(wait_until([&] { return pane().find("Key 071B") != std::string::npos; })) << pane();
  EXPECT_NE(pane().find("Console probe"), std::string::npos);

  send("q");
  ASSERT_TRUE(wait_until([&] { return log_has("0071\n"); }));
  expect_shell_back();
}

TEST_F(TerminalTest, HelpProgramByEscAndF1LeavesTheCallersScreenAsItWas) {
  // The package's own help program and a report on a demo firm.
  const std::string bin = std::string(ZT_BIN_DIR);
  // Replaces the link made by SetUp; the name helper must stay, as that is what PATH is searched
  // for.
  ASSERT_EQ(unlink((dir_ + "/helper").c_str()), 0);
  ASSERT_EQ(symlink((bin + "/helper").c_str(), (dir_ + "/helper").c_str()), 0);
  ASSERT_EQ(system((bin + "/ztutil demo " + dir_ + "/firm >/dev/null").c_str()), 0);
  // A clock that stands still, so that the screens compare whole.
  send("cd " + dir_ + "/firm && ZTCLOCK=\"2026-12-24 10:00\" ZTREST=$PWD ZTLPT1=$PWD/report.txt " + bin + "/pnsales",
       "Enter");
  ASSERT_TRUE(wait_until([&] { return pane().find("Enter the location number:") != std::string::npos; }))
      << pane();
  // The whole pane is kept, and each round must bring back exactly this text, so damage done by
  // the first help call would also fail the second.
  const std::string before = pane();
  for (const char* key : {"Escape", "F1"}) {
    SCOPED_TRACE(key);
    send("", key);
    ASSERT_TRUE(wait_until([&] { return pane().find("Press any key to return.") != std::string::npos; }))
        << pane();
    EXPECT_NE(pane().find(" pnsales - Preneed sales summary report"), std::string::npos) << pane();
    send("x");
    ASSERT_TRUE(wait_until([&] { return pane() == before; })) << pane() << "\nbefore:\n" << before;
  }
  send("", "F3");
  ASSERT_TRUE(wait_until([&] { return prompt_shown(); })) << pane();
}

TEST_F(TerminalTest, SigtermAndInterruptRestoreTheTerminal) {
  start_probe();
  ASSERT_GT(probe_pid(), 0);
  // The signal comes from outside, with no key read involved; further down the interrupt is typed
  // at the terminal instead.
  ASSERT_EQ(kill(probe_pid(), SIGTERM), 0);
  expect_shell_back();

  // Without this the second round would find "ready" and the saved modes of the first and go on
  // before the new probe had started or ended.
  system(("rm -f " + dir_ + "/log " + dir_ + "/stty.after").c_str());
  start_probe();
  send("", "C-c");
  expect_shell_back();
}

TEST_F(TerminalTest, SmallTerminalIsRefused) {
  // The window is shrunk before the probe starts, so the size is already too small when the probe
  // looks at it.
  ASSERT_EQ(system((tmux() + " resize-window -t t -x 70 -y 20").c_str()), 0);
  send(kTestBin + "/consoleprobe; echo status=$?", "Enter");
  // The command line itself holds "status=" too: wait for the shell's output.
  auto status_shown = [&] {
    std::string p = pane();
    // A wrapped command line could also begin a row with "status=", but there "$?" follows. The
    // match is 8 characters long with its line feed, so at + 8 is the character that must be a
    // digit.
    for (size_t at = p.find("\nstatus="); at != std::string::npos; at = p.find("\nstatus=", at + 1))
      if (at + 8 < p.size() && p[at + 8] >= '0' && p[at + 8] <= '9') return true;
    return false;
  };
  ASSERT_TRUE(wait_until(status_shown)) << pane();
  std::string screen = pane();
  EXPECT_NE(screen.find("Terminal too small (70 x 20): these programs need 80 x 25.\nstatus=1"),
            std::string::npos) << screen;
}

}  // namespace
