/*
 * Shows two versions under two program styles and checks that the attribute follows the style set
 * last.
 */
#include "console/version.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/program_style.h"
#include "console/screen.h"
#include "tests/support/program_profiles.h"

namespace zt {
namespace {

TEST(ShowVersion, RowZeroWithTheProgramsAttribute) {
  ASSERT_EQ(console_start_with_keys(""), 0);
  set_program_style(kStylePnsales);
  show_version("2.1");
  // "2.1" is padded to five characters, but screen_row_text removes trailing blanks.
  EXPECT_EQ(screen_row_text(0), "          Mod Vers 2.1");
  EXPECT_EQ(screen_cell(0, 10).attr, attribute_byte(15));
  set_program_style(kStyleVestrasales);
  show_version("3.04b");
  EXPECT_EQ(screen_cell(0, 10).attr, attribute_byte(4));
  // The style outlives the console, so the first one is put back.
  set_program_style(kStylePnsales);
  console_end();
}

}  // namespace
}  // namespace zt
