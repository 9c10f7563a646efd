// The Create specification built from a sort file entry, the creation
// through the record manager, and the guard of a sort file.
#include "data/sort_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atneed/ar_scan.h"
#include "atneed/vestrasales_profile.h"
#include "console/console.h"
#include "platform/recmgr/data_file.h"
#include "platform/recmgr/recmgr_testutil.h"
#include "tests/support/program_run.h"
#include "tests/support/sort_guard.h"

namespace zt {
namespace {

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

TEST(SortFileSpec, ArSortFileLayout) {
  FileEntry entry{};
  describe_ar_sort_file(&entry);
  uint8_t spec[kSortSpecMaxSize];
  int len = build_sort_file_spec(*entry.spec, spec);
  ASSERT_EQ(len, 16 + 5 * 16 + 265);
  EXPECT_EQ(u16(spec), 165);
  EXPECT_EQ(u16(spec + 2), 4096);
  EXPECT_EQ(u16(spec + 4), 2);
  EXPECT_EQ(u16(spec + 10), 0);
  EXPECT_EQ(u16(spec + 14), 0);
  struct Seg { uint16_t position, length, flags; uint8_t type; };
  const Seg want[5] = {{19, 30, 0x13, 0}, {49, 9, 0x03, 0}, {1, 2, 0x17, 0},
                       {3, 16, 0x33, 0}, {58, 4, 0x103, 3}};
  for (int i = 0; i < 5; ++i) {
    const uint8_t* s = spec + 16 + 16 * i;
    EXPECT_EQ(u16(s), want[i].position) << i;
    EXPECT_EQ(u16(s + 2), want[i].length) << i;
    EXPECT_EQ(u16(s + 4), want[i].flags) << i;
    EXPECT_EQ(s[10], want[i].type) << i;
    EXPECT_EQ(s[11], 0) << i;  // not null-keyed
  }
  const uint8_t* alt = spec + 16 + 5 * 16;
  EXPECT_EQ(alt[0], 0xAC);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(alt + 1), 8), "UPPERALT");
  const uint8_t* table = alt + 9;
  for (int c = 0; c < 256; ++c) {
    int expect = (c >= 'a' && c <= 'z') ? c - 32 : c;
    ASSERT_EQ(table[c], expect) << c;
  }
}

TEST(SortFileSpec, NullValuesAndTooManySegments) {
  std::vector<SpecSegment> key = {{1, 4, kSegNullAll, 0, 0},
                                   {5, 4, kSegNullAny | kSegExtendedType, kTypeDate, 0},
                                   {9, 4, kSegNullAny, 0, 0}};
  uint8_t spec[kSortSpecMaxSize];
  ASSERT_GT(build_sort_file_spec(sort_file_spec(50, 1024, {key}), spec), 0);
  EXPECT_EQ(spec[16 + 11], ' ');
  EXPECT_EQ(spec[32 + 11], 0);
  EXPECT_EQ(spec[48 + 11], ' ');
  key.resize(kMaxSortSegments + 1, SpecSegment{1, 1, 0, 0, 0});
  EXPECT_EQ(build_sort_file_spec(sort_file_spec(50, 1024, {key}), spec), 0);
}

class SortFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    set_program_style(kStyleVestrasales);
    dir_ = test::make_temp_dir("ztsort");
  }
  void TearDown() override { test::remove_tree(dir_); }
  std::string dir_;
};

TEST_F(SortFileOnDisk, CreateReplacesAnExistingFileAndReportsFailures) {
  ASSERT_EQ(console_start_with_keys("x"), 0);
  FileEntry entry{};
  describe_ar_sort_file(&entry);
  ASSERT_TRUE(set_entry_path(&entry, dir_, "/arsort.tmp"));
  ASSERT_EQ(create_sort_file(&entry), 0);
  ASSERT_EQ(bt_open(&entry, kModeAccelerated), 0);
  std::memset(entry.rec_buf, 'A', 165);
  uint8_t key[kKeyBufferSize] = {};
  ASSERT_EQ(bt_insert(&entry, key, 0), 0);
  ASSERT_EQ(bt_close(&entry), 0);

  ASSERT_EQ(create_sort_file(&entry), 0);
  ASSERT_EQ(bt_open(&entry, kModeAccelerated), 0);
  EXPECT_EQ(bt_get(&entry, key, kOpGetFirst, 0), kStatusEndOfFile);
  EXPECT_EQ(bt_close(&entry), 0);

  // A directory that does not exist: the status, after the message (one key).
  ASSERT_TRUE(set_entry_path(&entry, dir_ + "/missing", "/arsort.tmp"));
  EXPECT_NE(create_sort_file(&entry), 0);
  EXPECT_EQ(script_keys_left(), 0);
  EXPECT_EQ(bt_reset(), 0);
}

TEST_F(SortFileOnDisk, GuardWaitsForTheOtherRunOrGivesUp) {
  std::string path = dir_ + "/arsort.tmp";
  // Another run holds the guard: every key but QUIT tries again.
  int other = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT, 0666);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  ASSERT_EQ(console_start_with_keys("xy<F3>"), 0);
  EXPECT_EQ(acquire_sort_file(path.c_str()), kSortFileQuit);
  EXPECT_EQ(script_keys_left(), 0);
  EXPECT_FALSE(sort_file_held(path.c_str()));

  // Once it is released the guard is taken at once, without a key.
  ::close(other);
  ASSERT_EQ(console_start_with_keys("<F3>"), 0);
  EXPECT_EQ(acquire_sort_file(path.c_str()), 0);
  EXPECT_TRUE(sort_file_held(path.c_str()));
  EXPECT_EQ(acquire_sort_file(path.c_str()), 0);  // held already
  EXPECT_EQ(script_keys_left(), 1);
  release_sort_file(path.c_str());
  EXPECT_FALSE(sort_file_held(path.c_str()));
}

TEST_F(SortFileOnDisk, GuardOfACrashedRunIsFree) {
  std::string path = dir_ + "/arsort.tmp";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(console_start_with_keys("<F3>"), 0);
  EXPECT_EQ(acquire_sort_file(path.c_str()), 0);
  EXPECT_EQ(script_keys_left(), 1);
  release_sort_file(path.c_str());
}

// A lock file that exists but cannot be used (here a directory stands in
// its place) may guard another run's sort file: the run is refused with a
// message and touches nothing.
TEST_F(SortFileOnDisk, UnusableLockFileRefusesTheRun) {
  std::string path = dir_ + "/arsort.tmp";
  ASSERT_EQ(::mkdir((path + ".lock").c_str(), 0777), 0);
  ASSERT_TRUE(test::write_file(path, "another run's file"));
  ASSERT_EQ(console_start_with_keys("x"), 0);
  setenv("ZTARPT", dir_.c_str(), 1);
  FileEntry entry{};
  describe_ar_sort_file(&entry);
  EXPECT_EQ(open_sort_file(&entry, "/arsort.tmp"), 1);
  EXPECT_EQ(script_keys_left(), 0);  // the message was shown and answered
  EXPECT_FALSE(sort_file_held(path.c_str()));
  discard_sort_file(&entry);
  EXPECT_EQ(test::read_file(path), "another run's file");
  unsetenv("ZTARPT");
  EXPECT_EQ(bt_reset(), 0);
}

// A symbolic link planted at the lock file's path in a shared directory
// (pointing at an existing file or at nowhere) is never followed: the run
// is refused with a message and nothing is made or locked where it points.
TEST_F(SortFileOnDisk, LockFileIsNeverReachedThroughALink) {
  std::string path = dir_ + "/arsort.tmp";
  const std::string victim = dir_ + "/victim";
  for (bool target_exists : {true, false}) {
    SCOPED_TRACE(target_exists ? "link to a file" : "dangling link");
    ::unlink(victim.c_str());
    ::unlink((path + ".lock").c_str());
    if (target_exists) {
      ASSERT_TRUE(test::write_file(victim, "someone's file"));
    }
    ASSERT_EQ(::symlink(victim.c_str(), (path + ".lock").c_str()), 0);
    ASSERT_EQ(console_start_with_keys("x"), 0);
    EXPECT_EQ(acquire_sort_file(path.c_str()), 1);
    EXPECT_EQ(script_keys_left(), 0);  // the message was shown
    EXPECT_FALSE(sort_file_held(path.c_str()));
    struct stat st;
    EXPECT_EQ(::stat(victim.c_str(), &st) == 0, target_exists);
    if (target_exists) {
      EXPECT_EQ(test::read_file(victim), "someone's file");
      // Nobody holds a lock on the link's target.
      int fd = ::open(victim.c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
      ::close(fd);
    }
  }
}


// With the firm's files on the database server, a run's sort file is an
// SQLite file on the run's own machine, in a private directory, while its
// guard stands on the server under the file's name in the A/R directory:
// a run on another machine waits for it, and nothing of the file reaches
// the server.
TEST_F(SortFileOnDisk, OnTheServerTheFileStaysHereAndItsGuardGoesThere) {
  EngineChoice server(Engine::kServer);
  if (!server.available()) GTEST_SKIP() << "no test database server: set ZT_TEST_PGSERVER (make test starts one)";
  setenv("ZTARPT", dir_.c_str(), 1);
  const std::string in_ar_dir = dir_ + "/arsort.tmp";
  ASSERT_EQ(console_start_with_keys(""), 0);
  FileEntry entry{};
  describe_ar_sort_file(&entry);
  ASSERT_EQ(open_sort_file(&entry, "/arsort.tmp"), 0);
  const std::string here = entry.path;
  EXPECT_NE(here, in_ar_dir);
  std::memset(entry.rec_buf, 'A', 165);
  uint8_t key[kKeyBufferSize] = {};
  ASSERT_EQ(bt_insert(&entry, key, 0), 0);
  struct stat st;
  EXPECT_EQ(::stat(here.c_str(), &st), 0) << "not an SQLite file here: " << here;
  bool on_server = true;
  EXPECT_EQ(data_file_exists(in_ar_dir, &on_server), 0);
  EXPECT_FALSE(on_server);
  // Another machine's run of the same firm finds the guard taken.
  pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    test::OtherRunGuard guard(in_ar_dir);
    _exit(guard.held() ? 1 : 0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the guard was free on the server";
  discard_sort_file(&entry);
  EXPECT_NE(::stat(here.c_str(), &st), 0);
  unsetenv("ZTARPT");
  EXPECT_EQ(bt_reset(), 0);
}

}  // namespace
}  // namespace zt
