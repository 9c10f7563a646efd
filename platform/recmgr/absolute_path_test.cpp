/*
 * Checks absolute_path against literal results, with relative paths resolved after the whole
 * process moves to a known directory.
 */
#include "platform/recmgr/absolute_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zt {
namespace {

TEST(AbsolutePath, SpellingsOfOnePathBecomeOne) {
  struct Case {
    const char* given;
    const char* absolute;
  };
  const Case cases[] = {
      {"/srv/zt/zt1", "/srv/zt/zt1"},   {"/srv//zt/./zt1", "/srv/zt/zt1"}, {"/srv/zt/../zt/zt1", "/srv/zt/zt1"},
      {"/../srv/zt1", "/srv/zt1"},      {"/srv/zt/", "/srv/zt"},           {"/", "/"},
      {"/srv/..", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(absolute_path(c.given), c.absolute) << c.given;
}

TEST(AbsolutePath, RelativePathsStartAtTheWorkingDirectory) {
  // Given a null buffer, glibc allocates the result, which the caller must free.
  char* cwd = ::getcwd(nullptr, 0);
  ASSERT_NE(cwd, nullptr);
  const std::string back(cwd);
  std::free(cwd);
  ASSERT_EQ(::chdir("/usr/share"), 0);
  // EXPECT rather than ASSERT lets a mismatch still reach the chdir back.
  EXPECT_EQ(absolute_path("zt1"), "/usr/share/zt1");
  EXPECT_EQ(absolute_path("firm/./zt1"), "/usr/share/firm/zt1");
  EXPECT_EQ(absolute_path("../zt1"), "/usr/zt1");
  // Two ".." remove share and usr; the third finds nothing left to remove.
  EXPECT_EQ(absolute_path("../../../zt1"), "/zt1");
  ASSERT_EQ(::chdir(back.c_str()), 0);
}

}  // namespace
}  // namespace zt
