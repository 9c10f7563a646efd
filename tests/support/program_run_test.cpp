/*
 * Checks the program runner and the expected-file comparison, with /bin/sh and /bin/sleep as the
 * programs run. FirmBuilder serves only as a temporary directory here, as build() is not called.
 * Where run() itself must raise a gtest failure, a fake reporter catches it so that the test can
 * count it.
 */
#include "tests/support/program_run.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/firm_builder.h"

namespace zt::test {
namespace {

TEST(ProgramRun, CleanEnvironmentTimeoutAndScreens) {
  FirmBuilder firm;
  // The child sees only the test environment, runs in the firm directory
  // and its port file starts empty.
  write_file(firm.path("lpt1.out"), "old output");
  // The script appends to the port file, so reading back just "x\f" proves that run() removed the
  // old content first.
  RunResult r = ProgramRun("/bin/sh", firm.dir())
                    .arg("-c")
                    .arg("echo \"$ZTREST|${ZTUSER-unset}|${TERM-unset}|$(pwd)\"; printf 'x\\f' >>\"$ZTLPT1\"; "
                         "printf 'a\\nb\\n\\f\\nc\\n\\f\\n' >\"$ZTSCREEN\"; exit 4")
                    .run();
  EXPECT_EQ(r.exit_status, 4);
  EXPECT_EQ(r.stdout_text, firm.dir() + "|unset|unset|" + firm.dir() + "\n");
  EXPECT_EQ(r.printer, "x\f");
  // The last form feed closes screen "c"; nothing follows it, so there is no third, empty screen.
  EXPECT_EQ(r.screens, (std::vector<std::string>{"a\nb", "c"}));
  EXPECT_EQ(r.screen_line(0, 1), "b");

  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    // The sleep of 20 s outlasts the limit of 1 s, so run() has to kill it.
    r = ProgramRun("/bin/sleep", firm.dir()).arg("20").timeout(1).run();
  }
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(failures.size(), 1);
}

// A sanitizer report of the program fails the test even when the program
// ends with the status the test expects.
TEST(ProgramRun, SanitizerReportOfTheProgramIsAFailure) {
  FirmBuilder firm;
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    // Exit status 1 alone would raise nothing; the text on standard error does.
    ProgramRun("/bin/sh", firm.dir()).arg("-c").arg("echo 'x.cpp:1:2: runtime error: overflow' >&2; exit 1").run();
  }
  ASSERT_EQ(failures.size(), 1);
  EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("runtime error: overflow"), std::string::npos);
}

// Needs ZT_UPDATE_EXPECTED not to be 1, or the comparison would write the files and succeed.
TEST(ProgramRun, MismatchShowsFirstDifferingLineVisibly) {
  ::testing::AssertionResult res = MatchesExpectedFile("x", "no_such_expected_file.txt");
  EXPECT_FALSE(res);
  EXPECT_NE(std::string(res.message()).find("ZT_UPDATE_EXPECTED=1"), std::string::npos);
  FirmBuilder dir;
  write_file(dir.path("expected.txt"), "line one\r\nline two\r\n\f");
  EXPECT_TRUE(MatchesExpectedFile("line one\r\nline two\r\n\f", dir.path("expected.txt")));
  res = MatchesExpectedFile("line one\r\nline 2\r\n\f", dir.path("expected.txt"));
  EXPECT_FALSE(res);
  EXPECT_NE(std::string(res.message()).find("at line 2:\n  expected: \"line two<CR><LF>\"\n  actual:   \"line 2<CR><LF>\""),
            std::string::npos) << res.message();
  EXPECT_EQ(visible("a\r\n\f\x1B"), "a<CR><LF><FF><ESC>");
}

}  // namespace
}  // namespace zt::test
