/*
 * Runs the console from a scripted key file and reads back the screens it logs. The constructor
 * writes the keys and sets the environment before console_start; the destructor ends the console
 * before it clears them and deletes the directory. Queries read the log afresh, so they reflect
 * what has been written by then.
 */
#include "data/screen_log_testutil.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "console/console.h"

namespace zt::test {

namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

}  // namespace

ScreenLog::ScreenLog(const std::string& keys, const char* clock) {
  char tmpl[] = "/tmp/zt-screenlog-XXXXXX";
  dir_ = mkdtemp(tmpl);
  std::ofstream(dir_ + "/keys", std::ios::binary) << keys;
  setenv("ZTKEYS", (dir_ + "/keys").c_str(), 1);
  setenv("ZTSCREEN", (dir_ + "/screens").c_str(), 1);
  setenv("ZTCLOCK", clock, 1);
  EXPECT_EQ(console_start(), 0);
}

ScreenLog::~ScreenLog() {
  console_end();
  unsetenv("ZTKEYS");
  unsetenv("ZTSCREEN");
  unsetenv("ZTCLOCK");
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::vector<std::string> ScreenLog::screens() const {
  std::vector<std::string> out;
  std::string all = read_all(dir_ + "/screens");
  size_t start = 0;
  // A screen counts once its closing "\f\n" is there: "A\f\nB" yields only "A", though dump()
  // still shows B.
  for (;;) {
    size_t end = all.find("\f\n", start);
    if (end == std::string::npos) break;
    out.push_back(all.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

bool ScreenLog::saw(const std::string& text) const { return count(text) > 0; }

int ScreenLog::count(const std::string& text) const {
  int n = 0;
  // Adds one per screen, however often the text occurs on it.
  for (const std::string& s : screens()) n += s.find(text) != std::string::npos;
  return n;
}

std::string ScreenLog::dump() const { return read_all(dir_ + "/screens"); }

}  // namespace zt::test
