// The report programs' manual pages as zt-manpages writes them from the
// descriptions: each page the options of its own dialogue, no others.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/program_run.h"

namespace zt {
namespace {

TEST(Manpages, EachReportsPageHoldsTheOptionsOfItsOwnDialogue) {
  const std::string dir = test::make_temp_dir("zt-man");
  const std::string tool = std::string(ZT_BIN_DIR) + "/../tools/zt-manpages";
  const std::string command =
      "'" + tool + "' '" + dir + "' 9.9 'May 2030' pnsales vestrasales arcollect ztutil helper";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string pnsales = test::read_file(dir + "/pnsales.1");
  const std::string vestra = test::read_file(dir + "/vestrasales.1");
  const std::string arcollect = test::read_file(dir + "/arcollect.1");
  EXPECT_EQ(pnsales.rfind(".TH PNSALES 1 \"May 2030\" \"zt-reports 9.9\"", 0), 0u) << pnsales;
  EXPECT_NE(pnsales.find(".BI \\-\\-quarter \" YYYY\\-Qn|last\""), std::string::npos) << pnsales;
  EXPECT_NE(pnsales.find(".B \\-\\-summary"), std::string::npos);
  EXPECT_EQ(pnsales.find("\\-\\-ar"), std::string::npos);
  EXPECT_NE(vestra.find(".B \\-\\-ar\n"), std::string::npos) << vestra;
  EXPECT_EQ(vestra.find("\\-\\-summary"), std::string::npos);
  EXPECT_NE(arcollect.find("\\-\\-counselor"), std::string::npos);
  EXPECT_EQ(arcollect.find("\\-\\-month"), std::string::npos);
  // The others of the list under SEE ALSO; the tools' pages are not written here.
  EXPECT_NE(pnsales.find(".BR vestrasales (1),\n.BR arcollect (1),\n.BR ztutil (1),\n.BR helper (1),"),
            std::string::npos)
      << pnsales;
  EXPECT_EQ(pnsales.find(".BR pnsales (1)"), std::string::npos);
  EXPECT_EQ(test::read_file(dir + "/ztutil.1"), "");
  // A program without a description is refused.
  EXPECT_NE(std::system(("'" + tool + "' '" + dir + "' 9.9 May nosuch 2>/dev/null").c_str()), 0);
  test::remove_tree(dir);
}

}  // namespace
}  // namespace zt
