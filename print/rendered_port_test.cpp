#include "print/rendered_port.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "print/render/cairo_library.h"
#include "print/render/fontconfig_library.h"

namespace zt {
namespace {

constexpr int kStallMs = 300;

class RenderedPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zt-rendered-port-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    std::string cleanup = "rm -rf " + dir_;
    EXPECT_EQ(system(cleanup.c_str()), 0);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buf;
    buf << in.rdbuf();
    return buf.str();
  }
  static PortTarget file(const std::string& path) {
    PortTarget t;
    t.spec = path;
    return t;
  }
  std::string dir_;
};

// The document replaces the path only when the report is done; until then
// the path keeps what it had.
TEST_F(RenderedPortTest, TextReplacesThePathWhenClosed) {
  std::ofstream(path("report.txt")) << "old report";
  RenderedPort port(RenderFormat::kText, file(path("report.txt")), kStallMs);
  port.write("\x1B@\x0F" "Riverside\r\n\n  total 12.00\f\x12");
  ASSERT_TRUE(port.flush());
  EXPECT_EQ(read(path("report.txt")), "old report");
  ASSERT_TRUE(port.close());
  EXPECT_EQ(read(path("report.txt")), "Riverside\n\n  total 12.00\n\f");
  struct stat st;
  ASSERT_EQ(stat(path("report.txt").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0044, 0u);  // readable like any new file, not only by its owner
}

TEST_F(RenderedPortTest, MissingDirectoryIsAFaultAtTheFirstBytes) {
  RenderedPort port(RenderFormat::kPdf, file(path("no/such/report.pdf")), kStallMs);
  port.write("abc");
  EXPECT_FALSE(port.flush());
  EXPECT_EQ(port.fault_reason(), "No such file or directory");
  EXPECT_EQ(port.pending_size(), 3u);
}

// A failing command gets the whole document again on the retry.
TEST_F(RenderedPortTest, CommandFailureIsRetriedWithTheWholeDocument) {
  std::string flag = path("flag");
  PortTarget command;
  command.command = true;
  command.spec = "if [ -e " + flag + " ]; then cat > " + path("out.txt") + "; else cat >/dev/null; touch " + flag +
                 "; echo 'lp: printer office is stopped' >&2; exit 1; fi";
  RenderedPort port(RenderFormat::kText, command, kStallMs);
  port.write("page one\fpage two\f");
  EXPECT_FALSE(port.close());
  EXPECT_EQ(port.fault_reason(), "lp: printer office is stopped");
  EXPECT_TRUE(port.close());
  EXPECT_EQ(read(path("out.txt")), "page one\n\fpage two\n\f");
}

// A command that takes the document and fails later is awaited: its
// failure is a fault with its last line of error output.
TEST_F(RenderedPortTest, ACommandStillRunningIsAwaitedToItsExitStatus) {
  PortTarget command;
  command.command = true;
  command.spec = "cat >/dev/null; sleep 1; echo 'lp: queue office disabled' >&2; exit 3";
  RenderedPort port(RenderFormat::kText, command, kStallMs);
  port.write("page\f");
  ASSERT_TRUE(port.close()) << port.fault_reason();
  EXPECT_TRUE(port.command_running());
  bool ok = true;
  for (int i = 0; i < 100 && ok && port.command_running(); ++i) ok = port.wait_command(100);
  EXPECT_FALSE(ok);
  EXPECT_EQ(port.fault_reason(), "lp: queue office disabled");
  EXPECT_FALSE(port.command_running());
}

// A report that does not reach its end leaves the path as it was and no
// temporary file; one that sent nothing still makes its document.
TEST_F(RenderedPortTest, AnUnfinishedReportLeavesThePathAsItWas) {
  std::ofstream(path("aborted.txt")) << "previous report";
  for (int how = 0; how < 2; ++how) {
    RenderedPort port(RenderFormat::kText, file(path("aborted.txt")), kStallMs);
    ASSERT_TRUE(port.prepare());
    port.write("first page\f");
    ASSERT_TRUE(port.flush());
    port.write("never sent");
    if (how == 0) port.discard();
    else port.end_unfinished();
    EXPECT_EQ(read(path("aborted.txt")), "previous report");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);

  RenderedPort empty(RenderFormat::kText, file(path("aborted.txt")), kStallMs);
  EXPECT_TRUE(empty.close());
  EXPECT_EQ(read(path("aborted.txt")), "");
}

// A refused target is a fault before the report starts, naming why.
TEST_F(RenderedPortTest, ARefusedTargetIsAFaultAtPrepare) {
  ASSERT_EQ(mkdir(path("folder").c_str(), 0755), 0);
  RenderedPort port(RenderFormat::kText, file(path("folder")), kStallMs);
  EXPECT_FALSE(port.prepare());
  EXPECT_EQ(port.fault_reason(), "it is a directory");
}

// The rule for what may stand at a document's path, for both kinds of
// document: replaced through a temporary, written straight into (and
// left what it was), or refused before anything is written.
TEST_F(RenderedPortTest, TheTargetRuleForEveryKindOfPath) {
  const std::string data = std::string("SQLite format 3\0", 16) + "records";
  for (RenderFormat format : {RenderFormat::kText, RenderFormat::kPdf}) {
    SCOPED_TRACE(format == RenderFormat::kText ? "text" : "pdf");
    ASSERT_EQ(system(("rm -rf " + dir_ + "/*").c_str()), 0);
    std::ofstream(path("old")) << "previous report";
    std::ofstream(path("zt1")) << data;
    ASSERT_EQ(symlink(path("old").c_str(), path("link").c_str()), 0);
    ASSERT_EQ(symlink(path("nowhere").c_str(), path("dangling").c_str()), 0);
    ASSERT_EQ(mkdir(path("folder").c_str(), 0755), 0);
    struct Case {
      std::string target;
      std::string refusal;  // empty: written
    } cases[] = {
        {path("new"), ""},
        {path("old"), ""},
        {"/dev/null", ""},
        {path("zt1"), "it is a data file of the package"},
        {path("link"), "it is a symbolic link"},
        {path("dangling"), "it is a symbolic link"},
        {path("folder"), "it is a directory"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.target);
      RenderedPort port(format, file(c.target), kStallMs);
      if (!c.refusal.empty()) {
        EXPECT_FALSE(port.prepare());
        EXPECT_EQ(port.fault_reason(), c.refusal);
        continue;
      }
      ASSERT_TRUE(port.prepare()) << port.fault_reason();
      port.write("page\f");
      EXPECT_TRUE(port.close()) << port.fault_reason();
    }
    const std::string head = format == RenderFormat::kText ? "page\n\f" : "%PDF-";
    EXPECT_EQ(read(path("new")).rfind(head, 0), 0u);
    EXPECT_EQ(read(path("old")).rfind(head, 0), 0u);
    EXPECT_EQ(read(path("zt1")), data);
    struct stat st;
    ASSERT_EQ(lstat(path("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(lstat(path("nowhere").c_str(), &st), 0);
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 6);
  }
}

void use_real_pdf_libraries() {
  cairo_library().set_soname_for_tests("libcairo.so.2");
  fontconfig_library().set_soname_for_tests("libfontconfig.so.1");
}

// Without the libraries that draw a PDF, a pdf: port fails at its first
// bytes as a port that cannot be opened, naming the library, keeps the
// bytes for a retry and leaves the path alone; a text: port needs neither.
// `ztutil render` gets the same reason from render_stream.
TEST_F(RenderedPortTest, PdfPortWithoutItsLibrariesFailsAtTheFirstBytes) {
  struct RealLibrariesAfter {
    ~RealLibrariesAfter() { use_real_pdf_libraries(); }
  } restore;
  struct Case {
    bool cairo;  // else fontconfig
    const char* soname;
    const char* reason;
  };
  const Case cases[] = {
      {true, "libzt-absent-cairo.so.2", "cannot load libzt-absent-cairo.so.2: cannot open shared object file"},
      {false, "libm.so.6", "libm.so.6 has no function FcConfigSubstitute"},
  };
  std::ofstream(path("report.pdf")) << "old report";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soname);
    use_real_pdf_libraries();
    if (c.cairo) cairo_library().set_soname_for_tests(c.soname);
    else fontconfig_library().set_soname_for_tests(c.soname);
    RenderedPort port(RenderFormat::kPdf, file(path("report.pdf")), kStallMs);
    port.write("abc");
    EXPECT_FALSE(port.flush());
    EXPECT_EQ(port.fault_reason().rfind(c.reason, 0), 0u) << port.fault_reason();
    EXPECT_EQ(port.pending_size(), 3u);
    EXPECT_FALSE(port.close());
    EXPECT_EQ(read(path("report.pdf")), "old report");

    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(in != nullptr && out != nullptr);
    EXPECT_EQ(render_stream(RenderFormat::kPdf, in, out, Paper::kLetter), port.fault_reason());
    std::fclose(in);
    std::fclose(out);

    RenderedPort text(RenderFormat::kText, file(path("report.txt")), kStallMs);
    text.write("page\f");
    EXPECT_TRUE(text.close());
  }
}

}  // namespace
}  // namespace zt
