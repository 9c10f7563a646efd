// The help key in a real program run: with the help program and without it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_run.h"

namespace zt {
namespace {

using test::ProgramRun;
using test::RunResult;

class HelpKey : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::make_temp_dir("zt-helpkey");
    RunResult demo = ProgramRun("ztutil", dir_).arg("demo").arg(dir_).run();
    ASSERT_EQ(demo.exit_status, 0) << demo.describe();
  }
  void TearDown() override { test::remove_tree(dir_); }
  std::string dir_;
};

TEST_F(HelpKey, MissingHelpProgramIsExplainedThenThePromptStandsWhole) {
  // PATH of the run holds no helper.  "k" is the message's key; "2" then
  // goes into the location field as if nothing had happened.
  RunResult r = ProgramRun("pnsales", dir_).keys("<Esc>k2<F3>").run();
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  ASSERT_GE(r.screens.size(), 3u) << r.describe();
  EXPECT_EQ(r.screen_line(0, 22), " Enter the location number: \u00B7\u00B7\u00B7");
  EXPECT_EQ(r.screen_line(1, 22),
            " Error returned from HELP subsystem - 2, 0 (helper: No such file or directory)");
  EXPECT_EQ(r.screen_line(2, 22), " Enter the location number: \u00B7\u00B7\u00B7");
  EXPECT_EQ(r.screen_line(2, 23), r.screen_line(0, 23));
  EXPECT_EQ(r.screen_line(3, 22), " Enter the location number: 2\u00B7\u00B7");
}

TEST_F(HelpKey, HelpProgramOnPathShowsThePageAndReturns) {
  // The help program reads its key from the same key script: its first key.
  RunResult r = ProgramRun("pnsales", dir_)
                    .env("PATH", std::string(ZT_BIN_DIR) + ":/usr/bin:/bin")
                    .keys("<F1><F3>")
                    .run();
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(r.screen_contains(" pnsales - Preneed sales summary report")) << r.describe();
  EXPECT_FALSE(r.screen_contains("HELP subsystem")) << r.describe();
}

}  // namespace
}  // namespace zt
