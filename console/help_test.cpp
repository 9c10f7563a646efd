#include "console/help.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "tests/support/program_profiles.h"

namespace zt {
namespace {

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_program_style(kStylePnsales);
    char tmpl[] = "/tmp/zt-help-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    const char* path = getenv("PATH");
    old_path_ = path ? path : "";
    setenv("PATH", dir_.c_str(), 1);
  }
  void TearDown() override {
    console_end();
    setenv("PATH", old_path_.c_str(), 1);
    unsetenv("ZT_FAKEHELPER_LOG");
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string dir_, old_path_;
};

TEST_F(HelpTest, EscRunsTheHelperWithTheSharedBlock) {
  std::string helper = std::string(ZT_BIN_DIR) + "/../testbin/fakehelper";
  ASSERT_EQ(symlink(helper.c_str(), (dir_ + "/helper").c_str()), 0);
  std::string log = dir_ + "/log";
  setenv("ZT_FAKEHELPER_LOG", log.c_str(), 1);

  // F1 is the help key as Esc is.
  ASSERT_EQ(console_start_with_keys("<Esc><F1>a"), 0);
  put_text(5, 1, "screen before help", 1);
  EXPECT_EQ(get_key(), kKeyAfterHelp);
  EXPECT_EQ(get_key(), kKeyAfterHelp);
  EXPECT_EQ(get_key(), 'a');
  EXPECT_EQ(screen_row_text(5), " screen before help");
  EXPECT_EQ(screen_row_text(22), "");

  std::ifstream in(log);
  std::stringstream s;
  s << in.rdbuf();
  // The second call again finds context 0 and a cleared text area.
  EXPECT_EQ(s.str(), "offset=0 context=0 zeros=1\noffset=0 context=0 zeros=1\n");
}

TEST_F(HelpTest, MissingHelperShowsTheErrorThenThePromptWhole) {
  // "k" is read by the error message; the field goes on as it was, and the
  // prompt on the message row comes back whole once the message is gone.
  ASSERT_EQ(console_start_with_keys("a<Esc>kb<Enter>"), 0);
  put_text(22, 1, "Enter the location number: ", 1);
  char buf[4];
  set_cursor(22, 28);
  EXPECT_EQ(edit_field(buf, 3), 2);
  EXPECT_STREQ(buf, "AB");
  EXPECT_EQ(screen_row_text(22), " Enter the location number: AB\u00B7");
  EXPECT_EQ(screen_cell(22, 1).attr, attribute_byte(1));
  EXPECT_EQ(script_keys_left(), 0);
}

}  // namespace
}  // namespace zt
