// The help key in a real program run: with the help program and without it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/recmgr/data_file.h"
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

TEST_F(HelpKey, StartUpMessagesGiveTheNumberInWords) {
  // A printer file that ends before the printer's record: no system error.
  ASSERT_TRUE(test::write_file(dir_ + "/zt.prn", std::string(100, 'x')));
  RunResult p = ProgramRun("pnsales", dir_).keys("<Enter>Q3<Enter>95<Enter><Enter>x").run();
  EXPECT_EQ(p.exit_status, 1) << p.describe();
  EXPECT_TRUE(p.screen_contains("Error reading printer file 0 (the file is too short)")) << p.describe();

  // The record manager's status, and a system error number.
  ASSERT_EQ(remove_data_file(dir_ + "/zt1"), 0);  // on disk or on the database server
  RunResult r = ProgramRun("pnsales", dir_).keys("x").run();
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  EXPECT_TRUE(r.screen_contains("Error opening " + dir_ + "/zt1 - 12 (file not found)")) << r.describe();

  ASSERT_EQ(std::remove((dir_ + "/SALES.DAT").c_str()), 0);
  r = ProgramRun("pnsales", dir_).keys("x").run();
  EXPECT_TRUE(r.screen_contains("Can't open SALES.DAT, error 2 (No such file or directory)")) << r.describe();
}

}  // namespace
}  // namespace zt
