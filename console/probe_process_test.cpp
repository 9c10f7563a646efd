// The console probe run as a real process under the test interface.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kProbe = std::string(ZT_BIN_DIR) + "/../testbin/consoleprobe";

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits the screen file into screens of 25 rows, checking the form feed
// line that ends each.
std::vector<std::vector<std::string>> screens_of(const std::string& text) {
  std::vector<std::vector<std::string>> screens;
  std::vector<std::string> rows;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "\f") {
      EXPECT_EQ(rows.size(), 25u);
      screens.push_back(rows);
      rows.clear();
    } else {
      EXPECT_TRUE(line.empty() || line.back() != ' ') << "trailing blank: " << line;
      rows.push_back(line);
    }
  }
  EXPECT_TRUE(rows.empty()) << "unterminated screen";
  return screens;
}

class ProbeProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zt-probe-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  // Runs the probe with the key script; returns its exit status.
  int run(const std::string& keys) {
    std::ofstream(dir_ + "/keys") << keys;
    std::string cmd = "ZTKEYS='" + dir_ + "/keys' ZTSCREEN='" + dir_ + "/screen' ZTCLOCK='1995-06-15 10:05' '" +
                      kProbe + "' '" + dir_ + "/log' </dev/null >'" + dir_ + "/out' 2>'" + dir_ + "/err'";
    int status = system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string dir_;
};

TEST_F(ProbeProcess, KeyScriptAndScreenFile) {
  ASSERT_EQ(run("~x<F2>\n<F5><Del>q"), 0);
  std::string log = read_all(dir_ + "/log");
  EXPECT_NE(log.find("ahead=1\n0078\n073C\n007F\n0753\n0071\n"), std::string::npos) << log;
  EXPECT_EQ(read_all(dir_ + "/err"), "");
  EXPECT_EQ(read_all(dir_ + "/out"), "");  // nothing reaches standard output

  auto screens = screens_of(read_all(dir_ + "/screen"));
  ASSERT_EQ(screens.size(), 6u);  // five key waits and the end
  // The first key was typed ahead: no clock yet; at the next wait it is drawn.
  EXPECT_EQ(screens[0][0], "");
  EXPECT_EQ(screens[1][0], std::string(64, ' ') + "06/15/95 10:05a");
  std::string top = std::string(29, ' ') + "╒";
  for (int i = 0; i < 21; ++i) top += "═";
  EXPECT_EQ(screens[1][4], top + "╕");
  EXPECT_EQ(screens[1][6], std::string(28, ' ') + "▌│   Console probe     │");
  EXPECT_EQ(screens[1][22], " Message row 22");
  EXPECT_EQ(screens[5][12], std::string(30, ' ') + "Key 0071");
}

TEST_F(ProbeProcess, ExhaustedScriptEndsWithStatus3) {
  ASSERT_EQ(run("ab"), 3);
  EXPECT_EQ(read_all(dir_ + "/err"), "key script exhausted\n");
  auto screens = screens_of(read_all(dir_ + "/screen"));
  ASSERT_EQ(screens.size(), 4u);  // three waits, the last finding no key, and the end
  EXPECT_EQ(screens[3][12], std::string(30, ' ') + "Key 0062");
}

TEST_F(ProbeProcess, NoTerminalAndNoScriptIsRefused) {
  std::string cmd = "env -u ZTKEYS '" + kProbe + "' </dev/null >'" + dir_ + "/out' 2>'" + dir_ + "/err'";
  int status = system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(read_all(dir_ + "/err").find("No terminal"), std::string::npos);
  EXPECT_EQ(read_all(dir_ + "/out"), "");
}

}  // namespace
