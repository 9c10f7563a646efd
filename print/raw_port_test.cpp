/*
 * Runs RawPort on real files and symbolic links in a temporary directory that each test gets
 * afresh. One test compares appending to an existing file with creating a new one, finished and
 * unfinished; the other checks which targets are refused and that a refusal loses and writes
 * nothing.
 */
#include "print/raw_port.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/program_run.h"

namespace zt {
namespace {

constexpr int kStallMs = 300;

// Only the path is set: the tests rely on defaults that mean no command and creation allowed,
// since prepare() examines no other target.
PortTarget file(const std::string& path) {
  PortTarget t;
  t.spec = path;
  return t;
}

class RawPortTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::make_temp_dir("rawport"); }
  void TearDown() override { test::remove_tree(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  long entries() const {
    return std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator());
  }
  std::string dir_;
};

// A file that is there is appended to as the report prints, as a printer
// receives it; a file the port creates appears only when the report has
// been printed to its end.
TEST_F(RawPortTest, AnExistingFileIsAppendedToANewOneAppearsAtTheEnd) {
  ASSERT_TRUE(test::write_file(path("printer"), "before|"));
  {
    RawPort port(file(path("printer")), kStallMs);
    port.write("report");
    ASSERT_TRUE(port.flush());
    EXPECT_EQ(test::read_file(path("printer")), "before|report");
    port.end_unfinished();
    EXPECT_EQ(test::read_file(path("printer")), "before|report");
  }
  // The unfinished run must come first: a finished one leaves new.prn behind, and the next port
  // would append to it. The single entry counted below is "printer".
  for (bool finished : {false, true}) {
    SCOPED_TRACE(finished);
    RawPort port(file(path("new.prn")), kStallMs);
    ASSERT_TRUE(port.prepare());
    port.write("report");
    ASSERT_TRUE(port.flush());
    EXPECT_FALSE(std::filesystem::exists(path("new.prn")));
    if (finished) {
      EXPECT_TRUE(port.close());
      EXPECT_EQ(test::read_file(path("new.prn")), "report");
    } else {
      port.end_unfinished();
      EXPECT_FALSE(std::filesystem::exists(path("new.prn")));
      EXPECT_EQ(entries(), 1);  // no temporary left
    }
  }
}

TEST_F(RawPortTest, TargetsTheReportMustNotGoToAreRefusedBeforeAnythingIsWritten) {
  // The explicit length of 16 keeps the NUL that ends the SQLite header; without it the string
  // would stop at 15 characters.
  const std::string data = std::string("SQLite format 3\0", 16) + "records";
  ASSERT_TRUE(test::write_file(path("zt1"), data));
  ASSERT_EQ(symlink(path("nowhere").c_str(), path("dangling").c_str()), 0);
  // This link leads to a regular file, so only the SQLite check in prepare() keeps it from being
  // appended to.
  ASSERT_EQ(symlink(path("zt1").c_str(), path("to-data").c_str()), 0);
  ASSERT_TRUE(test::write_file(path("log"), ""));
  ASSERT_EQ(symlink(path("log").c_str(), path("to-log").c_str()), 0);
  struct Case {
    std::string target;
    std::string reason;
  } cases[] = {
      {path("zt1"), "it is a data file of the package"},
      {path("dangling"), "it is a symbolic link"},
      {path("to-data"), "it is a symbolic link"},
      {dir_, "it is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    RawPort port(file(c.target), kStallMs);
    port.write("report");
    EXPECT_FALSE(port.flush());
    EXPECT_EQ(port.fault_reason(), c.reason);
    // The six bytes of "report" are still held, because prepare() fails before it hands over or
    // clears pending_.
    EXPECT_EQ(port.pending_size(), 6u);
  }
  EXPECT_EQ(test::read_file(path("zt1")), data);
  EXPECT_FALSE(std::filesystem::exists(path("nowhere")));
  // A link to a printer file is the file itself.
  RawPort port(file(path("to-log")), kStallMs);
  port.write("report");
  // No flush() is needed before this: close() flushes, which examines the target and sends the
  // held bytes.
  EXPECT_TRUE(port.close());
  EXPECT_EQ(test::read_file(path("log")), "report");
}

}  // namespace
}  // namespace zt
