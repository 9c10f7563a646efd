// Runs the real help program against help blocks shared as the report
// programs share them (an inherited memory file descriptor).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "console/help.h"
#include "tests/support/program_run.h"

namespace zt {
namespace {

using test::ProgramRun;
using test::RunResult;

// A help block of `size` bytes whose program field holds `name` (written
// as it stands, up to the whole field).
class Block {
 public:
  // ftruncate fills the new file with zero bytes, so a short name is ended by a zero without
  // writing one. A size too small for the name field leaves the block all zeros; writing the name
  // would make the file longer and spoil the size under test.
  explicit Block(const std::string& name, long size = kHelpBlockSize) {
    fd_ = memfd_create("helper-test", 0);  // inherited by the program run
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(ftruncate(fd_, size), 0);
    std::string field(kHelpProgramSize, '\0');
    // Replaces as many bytes as it inserts, so the field keeps its size. A name as long as the
    // field or longer leaves no ending zero.
    field.replace(0, std::min(name.size(), field.size()), name.substr(0, field.size()));
    if (size >= kHelpProgramOffset + kHelpProgramSize) {
      EXPECT_EQ(pwrite(fd_, field.data(), field.size(), kHelpProgramOffset),
                static_cast<ssize_t>(field.size()));
    }
  }
  ~Block() { close(fd_); }
  // The number can be passed as an argument because the descriptor is made without the
  // close-on-exec flag and stays open in the started program.
  std::string fd() const { return std::to_string(fd_); }

 private:
  int fd_ = -1;
};

class Helper : public ::testing::Test {
 protected:
  // Each test gets its own fixture object and so its own directory, removed when the test ends.
  std::string dir_ = test::make_temp_dir("zt-helper");
  ~Helper() override { test::remove_tree(dir_); }
  RunResult helper(const std::vector<std::string>& args, const std::string& keys = "x") {
    ProgramRun run("helper", dir_);
    for (const std::string& a : args) run.arg(a);
    return run.keys(keys).run();
  }
};

TEST_F(Helper, ShowsThePageOfTheCallingProgramAndReturnsOnAnyKey) {
  struct Case {
    const char* program;
    const char* title;
    const char* step;  // a dialogue step of that program only
  };
  // The titles begin with a blank because the page puts them in column 1. The step numbers are
  // checked too: cashadv asks for detail in step 4, after the A/R, location and period questions.
  const Case cases[] = {
      {"pnsales", " pnsales - Preneed sales summary report", "3. D (or Enter) for a line per sale"},
      {"pnmerch", " pnmerch - Preneed merchandise summary report", "3. D (or Enter)"},
      {"pnservice", " pnservice - Preneed service income summary report", "3. D (or Enter)"},
      {"vestrasales", " vestrasales - At-need sales summary (Vestra) report", "1. Scan prior AR records"},
      {"cashadv", " cashadv - At-need cash advance summary report", "4. D (or Enter)"},
      {"srvincome", " srvincome - At-need service income summary report", "1. Scan prior AR records"},
      {"arcollect", " arcollect - Accounts receivable collection report", "1. Counselor: the director's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    Block block(c.program);
    // Esc is a help key in the report programs; here it must close the page like any other key.
    RunResult r = helper({block.fd(), "0"}, "<Esc>");
    EXPECT_EQ(r.exit_status, 0) << r.describe();
    // Must be an ASSERT, since screens[0] is read next.
    ASSERT_EQ(r.screens.size(), 2u) << r.describe();  // the wait for the key, the exit
    const std::string& page = r.screens[0];
    EXPECT_EQ(r.screen_line(0, 0), c.title);
    EXPECT_NE(page.find(c.step), std::string::npos) << page;
    for (const char* part :
         {"Keys", "The dialogue", "Where the report goes", "How to stop", "Press any key to return."})
      EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;
    // No line runs into the last column, where the screen would cut it.
    for (int row = 1; row < 24; ++row) EXPECT_LE(r.screen_line(0, row).size(), 79u) << row;
    // vestrasales and arcollect never ask for detail or summary.
    const std::string name = c.program;
    // Comparing two truth values checks both directions: the question is missing for these two
    // programs and present for the rest.
    EXPECT_EQ(page.find("D (or Enter)") == std::string::npos, name == "vestrasales" || name == "arcollect");
  }
}

TEST_F(Helper, BlockAtAnOffsetBeyondTheFirstPage) {
  const long offset = 5000;  // not on a page boundary
  // The block's own name stays empty; the real one is written below at the shifted place. With
  // pages of 4096 bytes the program has to map from 4096 and look 904 bytes further on.
  Block block("", offset + kHelpBlockSize);
  const char name[] = "arcollect";
  // sizeof counts the ending zero as well: 10 bytes for 9 letters.
  ASSERT_EQ(pwrite(std::stoi(block.fd()), name, sizeof name, offset + kHelpProgramOffset),
            static_cast<ssize_t>(sizeof name));
  RunResult r = helper({block.fd(), std::to_string(offset)});
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(r.screen_line(0, 0), " arcollect - Accounts receivable collection report");
}

TEST_F(Helper, UnknownOrDamagedProgramNameGetsTheGeneralPage) {
  // The first name is well formed but has no page. The second holds a byte below 0x21, which makes
  // the program drop the whole name.
  for (const std::string& name : {std::string("ztmenu"), std::string("pn\x01sales"), std::string(17, 'p')}) {
    Block block(name);
    RunResult r = helper({block.fd(), "0"});
    EXPECT_EQ(r.exit_status, 0) << r.describe();
    EXPECT_EQ(r.screen_line(0, 0), " Help for the summary reports (no page for the program that asked)")
        << r.describe();
  }
}

TEST_F(Helper, MissingOrDamagedBlockIsRefusedWithAClearMessage) {
  // One file is shorter than a block and the other is exactly one block long, so even offset 1
  // leaves 4095 bytes, one too few.
  Block small("pnsales", 100);
  Block whole("pnsales");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // "-3" needs its own check in the program because strtoul would accept a minus sign. The long
  // row of nines overflows unsigned long and is caught through errno.
  const Case cases[] = {
      {{}, "helper: usage: helper FD OFFSET"},
      {{whole.fd()}, "helper: usage: helper FD OFFSET"},
      {{"x", "0"}, "helper: \"x\" is not a file descriptor number"},
      {{"-3", "0"}, "helper: \"-3\" is not a file descriptor number"},
      {{whole.fd(), "1k"}, "helper: \"1k\" is not an offset"},
      {{"987", "0"}, "helper: no help block: descriptor 987 is not open (Bad file descriptor)"},
      {{small.fd(), "0"}, "too few for a block of 4096 at offset 0"},
      {{whole.fd(), "1"}, "too few for a block of 4096 at offset 1"},
      {{whole.fd(), "99999999999999999999999"}, "is not an offset"},
  };
  for (const Case& c : cases) {
    RunResult r = helper(c.args);
    EXPECT_EQ(r.exit_status, 2) << r.describe();
    EXPECT_NE(r.stderr_text.find(c.message), std::string::npos) << r.stderr_text;
    // The arguments and the block are checked before the console starts, so a refusal must leave
    // the caller's screen alone.
    EXPECT_TRUE(r.screens.empty()) << r.describe();
  }
}

}  // namespace
}  // namespace zt
