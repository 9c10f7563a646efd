/*
 * Checks the CSV field rules as plain tables, then the life of a CSV file against a real
 * directory. The file tests create a target, write rows and either commit or drop the object, then
 * look at both the target's content and the names left in the directory. That second look is what
 * shows a temporary file left behind.
 */
#include "print/csv_file.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "print/csv_fields.h"
#include "util/dates.h"
#include "tests/support/program_run.h"

namespace zt {
namespace {

using test::read_file;
using test::write_file;

TEST(CsvFields, TextDatesAmountsAndQuoting) {
  // Code page 437 bytes become UTF-8; the zero byte ends the field and
  // trailing blanks go.
  EXPECT_EQ(csv_text("M\x81ller, Jos\x82   "), "M\xC3\xBCller, Jos\xC3\xA9");
  // The length is given because a string built from the bare literal would end at the zero byte
  // and never carry DEF into the call.
  EXPECT_EQ(csv_text(std::string("ABC\0DEF", 7)), "ABC");
  EXPECT_EQ(csv_text("  lead"), "  lead");
  EXPECT_EQ(csv_text("\xB0\xDB"), "\xE2\x96\x91\xE2\x96\x88");

  // make_date takes day, month, year. 29 February exists in 2024 but not in 2025; month 13 and day
  // 0 never exist.
  const struct { PackedDate date; const char* iso; } dates[] = {
      {make_date(5, 3, 1996), "1996-03-05"}, {make_date(29, 2, 2024), "2024-02-29"},
      {make_date(31, 12, 9999), "9999-12-31"}, {0, ""},
      {make_date(29, 2, 2025), ""}, {make_date(1, 13, 1996), ""}, {make_date(0, 5, 1996), ""}};
  for (const auto& d : dates) EXPECT_EQ(csv_date(d.date), d.iso) << d.iso;

  // 0.125 is exact in binary, so it is a true tie and goes to the even digit, 0.12. -0.004 rounds
  // to minus zero and must lose its sign.
  const struct { double value; const char* text; } amounts[] = {
      {1234567.5, "1234567.50"}, {-12.0, "-12.00"}, {0.004, "0.00"}, {-0.004, "0.00"}, {0.125, "0.12"},
      {21474836.47, "21474836.47"}};
  for (const auto& a : amounts) EXPECT_EQ(csv_amount(a.value), a.text) << a.value;

  // The last case turns one quote into four: the inner one doubled, plus the enclosing pair.
  const struct { const char* field; const char* quoted; } fields[] = {
      {"plain", "plain"}, {"", ""}, {"Smith, John", "\"Smith, John\""},
      {"the \"Old\" Chapel", "\"the \"\"Old\"\" Chapel\""}, {"two\r\nlines", "\"two\r\nlines\""},
      {"line\nfeed", "\"line\nfeed\""}, {"\"", "\"\"\"\""}};
  for (const auto& f : fields) EXPECT_EQ(csv_quote(f.field), f.quoted) << f.field;
}

// A fresh directory for each test, so that its list of names shows exactly what the test left
// there.
class CsvFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::make_temp_dir("csvfile"); }
  void TearDown() override { test::remove_tree(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Names in the directory other than "." and "..".
  std::vector<std::string> entries() const {
    // readdir promises no order; a test that expects several names sorts them first.
    std::vector<std::string> names;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
    return names;
  }
  std::string dir_;
};

TEST_F(CsvFileTest, CommitReplacesTheTargetWithTheRowsWritten) {
  ASSERT_TRUE(write_file(path("report.csv"), "previous\r\n"));
  // 0640 differs from the 0644 a new file commonly gets, so finding it again after the commit
  // shows that the mode was carried over.
  ASSERT_EQ(chmod(path("report.csv").c_str(), 0640), 0);
  std::string error;
  std::unique_ptr<CsvFile> f = CsvFile::create(path("report.csv"), &error);
  ASSERT_TRUE(f) << error;
  f->write_row({"Kind", "Name"});
  f->write_row({"detail", "Smith, \"Jack\""});
  // Nothing shows before the commit; the rows wait beside the target.
  EXPECT_EQ(read_file(path("report.csv")), "previous\r\n");
  // rfind from position 0 tests for a prefix. The temporary file must share the target's directory
  // because a rename can't cross file systems.
  EXPECT_EQ(f->temporary_path().rfind(dir_ + "/", 0), 0u);
  ASSERT_TRUE(f->commit(&error)) << error;
  EXPECT_EQ(read_file(path("report.csv")), "Kind,Name\r\ndetail,\"Smith, \"\"Jack\"\"\"\r\n");
  struct stat st;
  ASSERT_EQ(stat(path("report.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the permissions of the file it replaced
  // Destroying a committed file must neither remove the target nor leave a temporary one.
  f.reset();
  EXPECT_EQ(entries(), std::vector<std::string>{"report.csv"});
}

TEST_F(CsvFileTest, AFileNeverCommittedLeavesThePreviousFileAndNoTemporary) {
  ASSERT_TRUE(write_file(path("report.csv"), "previous\r\n"));
  std::string error;
  {
    // The inner scope ends the object's life without a commit, as an aborted report would.
    std::unique_ptr<CsvFile> f = CsvFile::create(path("report.csv"), &error);
    ASSERT_TRUE(f) << error;
    // More than one block, so that some of it has reached the disk.
    for (int i = 0; i < 5000; ++i) f->write_row({"detail", std::string(40, 'x')});
  }
  EXPECT_EQ(read_file(path("report.csv")), "previous\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"report.csv"});
}

// What stands at the target decides how the file gets there: replaced
// through a temporary, written straight into, or refused with nothing
// written.
TEST_F(CsvFileTest, TheTargetRuleForEveryKindOfPath) {
  ASSERT_TRUE(write_file(path("elsewhere"), "keep me"));
  // The length of 16 keeps the zero byte that ends the SQLite file header; the literal alone would
  // lose it.
  ASSERT_TRUE(write_file(path("data"), std::string("SQLite format 3\0", 16) + "records"));
  ASSERT_EQ(symlink(path("elsewhere").c_str(), path("link").c_str()), 0);
  // A link to a name that doesn't exist. The check on \"nowhere\" further down shows that nothing
  // was created through it.
  ASSERT_EQ(symlink(path("nowhere").c_str(), path("dangling").c_str()), 0);
  ASSERT_EQ(mkdir(path("folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  const std::string stand_before = "elsewhere";
  struct Case {
    std::string target;
    std::string refusal;  // empty: written
  } cases[] = {
      {path("new.csv"), ""},
      {path("elsewhere"), ""},
      {"/dev/null", ""},
      {path("data"), "it is a data file of the package"},
      {path("link"), "it is a symbolic link"},
      {path("dangling"), "it is a symbolic link"},
      {path("folder"), "it is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::string error;
    std::unique_ptr<CsvFile> f = CsvFile::create(c.target, &error);
    if (!c.refusal.empty()) {
      EXPECT_FALSE(f);
      EXPECT_EQ(error, "Can't write the CSV file " + c.target + ": " + c.refusal);
      continue;
    }
    ASSERT_TRUE(f) << error;
    f->write_row({"a"});
    EXPECT_TRUE(f->commit(&error)) << error;
  }
  EXPECT_EQ(read_file(path("new.csv")), "a\r\n");
  EXPECT_EQ(read_file(path("elsewhere")), "a\r\n");
  EXPECT_EQ(read_file(path("data")), std::string("SQLite format 3\0", 16) + "records");
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report on the file behind it.
  ASSERT_EQ(lstat(path("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(lstat(path("nowhere").c_str(), &st), 0);
  // A rename over /dev/null would have left a regular file there, so it must still be a character
  // device.
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // A FIFO gets the whole file at commit, and stays a FIFO; nobody reading
  // it is a refusal at once.
  std::string error;
  // An ordinary open for writing would block until a reader came, so this call also shows that
  // create doesn't wait.
  EXPECT_FALSE(CsvFile::create(path("fifo"), &error));
  EXPECT_EQ(error, "Can't write the CSV file " + path("fifo") + ": no program reads the FIFO");
  std::string received;
  std::thread reader([&] { received = read_file(path("fifo")); });
  std::unique_ptr<CsvFile> f;
  // The reader thread may not have opened the FIFO yet, so creation is tried up to 200 times, 10
  // ms apart, about two seconds in all.
  for (int i = 0; i < 200 && !f; ++i) {
    f = CsvFile::create(path("fifo"), &error);
    if (!f) usleep(10000);
  }
  ASSERT_TRUE(f) << error;
  f->write_row({"x", "y"});
  EXPECT_TRUE(f->commit(&error)) << error;
  // The reader returns only at end of file, which needs the writing end closed; the object
  // therefore goes before the join, which could otherwise wait forever.
  f.reset();
  reader.join();
  EXPECT_EQ(received, "x,y\r\n");
  ASSERT_EQ(lstat(path("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  std::vector<std::string> names = entries();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dangling", "data", "elsewhere", "fifo", "folder", "link", "new.csv"}));
}

TEST_F(CsvFileTest, TargetsThatCannotBeWrittenAreRefusedWithTheReason) {
  ASSERT_EQ(mkdir(path("folder").c_str(), 0755), 0);
  std::string error;
  EXPECT_FALSE(CsvFile::create(path("folder"), &error));
  EXPECT_EQ(error, "Can't write the CSV file " + path("folder") + ": it is a directory");
  // Here the reason is the system's own error text, while the directory case above has a wording
  // of its own.
  EXPECT_FALSE(CsvFile::create(path("missing/report.csv"), &error));
  EXPECT_EQ(error, "Can't write the CSV file " + path("missing/report.csv") + ": No such file or directory");
  EXPECT_EQ(entries(), std::vector<std::string>{"folder"});
}

TEST_F(CsvFileTest, FailedWritesAndRenamesAreReportedAtCommitAndTheTargetStays) {
  ASSERT_TRUE(write_file(path("report.csv"), "previous\r\n"));
  std::string error;
  {
    // A file size limit makes the writes fail as a full disk would.
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error code that
    // the code under test can report.
    sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    // Only the soft limit is lowered, because a process may raise that again up to the hard limit.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::unique_ptr<CsvFile> f = CsvFile::create(path("report.csv"), &error);
    bool committed = true;
    // A plain test instead of ASSERT, which would leave the function at once with the limit and
    // the signal handler still changed.
    if (f) {
      // Each row is 49 bytes with its comma and line end, so 5000 rows make 245,000 bytes against
      // a limit of 4096.
      for (int i = 0; i < 5000; ++i) f->write_row({"detail", std::string(40, 'x')});
      committed = f->commit(&error);
    }
    // Limit and handler are restored before the checks, so that a failed check can't carry them
    // into later tests.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    ASSERT_TRUE(f);
    EXPECT_FALSE(committed);
    EXPECT_EQ(error, "Can't write the CSV file " + path("report.csv") + ": File too large");
  }
  EXPECT_EQ(read_file(path("report.csv")), "previous\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"report.csv"});

  // The temporary file gone before the rename (a cleaner at work).
  std::unique_ptr<CsvFile> f = CsvFile::create(path("report.csv"), &error);
  ASSERT_TRUE(f) << error;
  f->write_row({"a"});
  // The open file stays writable after its name is gone, so only the rename fails. That is why the
  // message says \"replace\" and not \"write\".
  ASSERT_EQ(unlink(f->temporary_path().c_str()), 0);
  EXPECT_FALSE(f->commit(&error));
  EXPECT_EQ(error, "Can't replace the CSV file " + path("report.csv") + ": No such file or directory");
  EXPECT_EQ(read_file(path("report.csv")), "previous\r\n");
}

}  // namespace
}  // namespace zt
