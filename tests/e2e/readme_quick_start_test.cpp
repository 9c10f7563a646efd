// The README's quick start, key for key: the keys are read from README.md
// itself, so that the text and the program cannot drift apart.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/program_run.h"

namespace zt {
namespace {

using test::ProgramRun;
using test::RunResult;

// The indented line that follows the sentence introducing the keys.
std::string quick_start_keys() {
  std::ifstream in(std::string(ZT_SOURCE_DIR) + "/README.md");
  std::string line;
  bool after = false;
  while (std::getline(in, line)) {
    if (line.find("For a first report type these keys") != std::string::npos) after = true;
    if (after && line.rfind("    ", 0) == 0) return line.substr(4);
  }
  return "";
}

TEST(ReadmeQuickStart, TheKeysAsWrittenPrintTheReportOnTheDemoFirm) {
  const std::string keys = quick_start_keys();
  ASSERT_FALSE(keys.empty()) << "README.md lost its quick start keys";
  std::string dir = test::make_temp_dir("zt-readme");
  RunResult demo = ProgramRun("ztutil", dir).arg("demo").arg(dir).run();
  ASSERT_EQ(demo.exit_status, 0) << demo.describe();

  // Today's date as the README's reader has it: 95 still means 1995.
  RunResult r = ProgramRun("pnsales", dir).keys(keys).clock("2026-12-24 09:00").run();
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(r.stderr_text, "");  // in particular no "key script exhausted"
  EXPECT_NE(r.printer.find("Preneed Sales Summary Report For the Third Quarter, 1995"), std::string::npos)
      << test::visible(r.printer.substr(0, 2000));
  EXPECT_NE(r.printer.find("For ALL Locations"), std::string::npos);
  EXPECT_TRUE(r.screen_contains("Do you want statistics? (Y/N) N")) << r.describe();
  test::remove_tree(dir);
}

}  // namespace
}  // namespace zt
