// ztutil render: captured printer streams as text and PDF.
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"
#include "tools/ztutil/ztutil_run_testutil.h"

namespace zt {
namespace {

using namespace std::string_literals;
using test::FirmBuilder;
using test::ProgramRun;
using test::RunResult;
using test::command_output;

class ZtutilRender : public test::ZtutilRunTest {
 protected:
  // With an empty `paper` the command runs without a ZTPAPER setting from this test.
  RunResult render(const std::string& in, const std::string& out, const std::string& paper = "") {
    if (paper.empty()) return ztutil({"render", in, out});
    return ztutil({"render", in, out}, {{"ZTPAPER", paper}});
  }
};

// Escape sequences the interpreter does not know, NUL bytes and a page
// longer than the form: nothing stray on the paper, the long page goes on
// over the next form.
TEST_F(ZtutilRender, OddStreamRendersWithoutStrayCharacters) {
  // The s suffix keeps the NUL bytes, where a plain literal would end at the first one. After ESC
  // ( Z the bytes 04 00 announce four bytes of data, so "junk" must vanish with the sequence.
  std::string stream = "\x1B@\x0F\x1B\x7F\x1B(Z\x04\x00junk\x1By"s + "TOTALS\0\0 12.00"s + "\r\n";
  // The lines end in LF alone, so the CR in front brings each back to the left margin. ESC *
  // announces two columns, and the two FF bytes are their data.
  for (int i = 1; i < 70; ++i) stream += "\rline " + std::to_string(i) + "\x1B*\x01\x02\x00\xFF\xFF\n"s;
  // The code after the form feed prints nothing and must not open a third page.
  stream += "\f\x12";
  ASSERT_TRUE(test::write_file(path("odd.raw"), stream));
  RunResult r = render(path("odd.raw"), path("odd.txt"));
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(r.stdout_text, path("odd.txt") + ": 2 pages\n");
  std::string expected = "TOTALS 12.00\n";
  for (int i = 1; i < 70; ++i) expected += "line " + std::to_string(i) + "\n" + (i == 65 ? "\f" : "");
  expected += "\f";
  EXPECT_EQ(test::read_file(path("odd.txt")), expected);

  // Comes after the text checks, so those count even where the PDF cannot be inspected.
  if (access("/usr/bin/pdfinfo", X_OK) != 0) GTEST_SKIP() << "poppler-utils not installed";
  r = render(path("odd.raw"), path("odd.pdf"), "a4");
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  std::string info = command_output("pdfinfo '" + path("odd.pdf") + "'");
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("595.28 x 841.89 pts (A4)"), std::string::npos) << info;  // a narrow page stays upright
  EXPECT_NE(info.find("Title:           line 1\n"), std::string::npos) << info;
}

// Each case gets one step further in cmd_render: the ending is judged before a file is opened,
// then the input is opened, then the output.
TEST_F(ZtutilRender, RefusesWhatItCannotDo) {
  ASSERT_TRUE(test::write_file(path("in.raw"), "x"));
  struct Case {
    std::string in;
    std::string out;
    std::string message;
  } cases[] = {
      {path("in.raw"), path("out.doc"), "the document's name must end in .pdf or .txt"},
      {path("missing.raw"), path("out.txt"), "missing.raw: No such file or directory"},
      {path("in.raw"), path("no/dir/out.pdf"), "out.pdf: No such file or directory"},
  };
  for (const Case& c : cases) {
    RunResult r = render(c.in, c.out);
    EXPECT_EQ(r.exit_status, 1) << c.out;
    EXPECT_NE(r.stderr_text.find(c.message), std::string::npos) << r.stderr_text;
  }
}

}  // namespace
}  // namespace zt
