// The shared libraries of the programs.  The database server's client
// library and the PDF drawing libraries are loaded only by the runs that
// use them: no binary names them in its dynamic section, and a run loads
// just what its firm and its ports need.
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "package_programs.h"  // the build's list of programs

#include "tests/support/program_run.h"

namespace zt {
namespace {

using test::command_output;
using test::ProgramRun;
using test::RunResult;

const auto& kBinaries = kPackagePrograms;  // as the build lists them
const char* const kLoadedWhenNeeded[] = {"libpq.so", "libcairo.so", "libfontconfig.so"};

// The DT_NEEDED entries of a binary, as readelf shows them.
std::set<std::string> needed_libraries(const std::string& binary) {
  std::istringstream in(command_output("readelf -d '" + binary + "'"));
  std::set<std::string> needed;
  for (std::string line; std::getline(in, line);) {
    if (line.find("(NEEDED)") == std::string::npos) continue;
    size_t open = line.find('['), close = line.rfind(']');
    if (open != std::string::npos && close > open) needed.insert(line.substr(open + 1, close - open - 1));
  }
  return needed;
}

TEST(Libraries, NoBinaryNamesTheLibrariesLoadedWhenNeeded) {
  ASSERT_NE(command_output("command -v readelf"), "") << "readelf (binutils) is not installed";
  for (const char* binary : kBinaries) {
    SCOPED_TRACE(binary);
    const std::set<std::string> needed = needed_libraries(std::string(ZT_BIN_DIR) + "/" + binary);
    EXPECT_TRUE(needed.count("libc.so.6")) << "the dynamic section was not read";
    for (const std::string& lib : needed) {
      for (const char* lazy : kLoadedWhenNeeded) EXPECT_NE(lib.rfind(lazy, 0), 0u) << lib;
    }
  }
}

// Whether the dynamic loader's trace (LD_DEBUG=files) shows `soname` loaded.
bool loaded(const RunResult& r, const std::string& soname) {
  return r.stderr_text.find("file=" + soname + " ") != std::string::npos;
}

// A report on SQLite files to a text: port loads none of them, the same
// report to a pdf: port cairo and fontconfig, a firm on a database server
// libpq and nothing of the PDF's (the firm is on files whatever the suite's
// engine: the server here is one that cannot be reached).
TEST(Libraries, ARunLoadsOnlyTheLibrariesItUses) {
  const std::string dir = test::make_temp_dir("zt-libraries");
  ASSERT_EQ(ProgramRun("ztutil", dir).unset("ZTSERVER").arg("demo").arg(dir + "/demo").run().exit_status, 0);
  const std::string firm = dir + "/demo";
  const char* const keys = "<Enter>Q3<Enter>95<Enter><Enter>PN";
  struct Case {
    const char* lpt1;
    const char* server;
    bool pq, pdf;
  };
  const Case cases[] = {
      {"text:report.txt", nullptr, false, false},
      {"pdf:report.pdf", nullptr, false, true},
      {"report.raw", "host=/nonexistent/zt-no-server dbname=zt connect_timeout=3", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpt1);
    ProgramRun run("pnsales", firm);
    run.keys(c.server ? "x" : keys).clock("1996-07-15 10:00").env("ZTLPT1", c.lpt1).env("LD_DEBUG", "files");
    if (c.server) run.env("ZTSERVER", c.server);
    else run.unset("ZTSERVER");
    RunResult r = run.run();
    EXPECT_EQ(r.exit_status, c.server ? 1 : 0) << r.describe();
    EXPECT_TRUE(loaded(r, "libsqlite3.so.0")) << "no loader trace: " << r.stderr_text.substr(0, 500);
    EXPECT_EQ(loaded(r, "libpq.so.5"), c.pq);
    EXPECT_EQ(loaded(r, "libcairo.so.2"), c.pdf);
    EXPECT_EQ(loaded(r, "libfontconfig.so.1"), c.pdf);
  }
  test::remove_tree(dir);
}

}  // namespace
}  // namespace zt
