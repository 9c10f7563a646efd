// ztutil load and save against what a shared office directory can hold:
// records of the wrong length, inputs that are no sequential file, loads
// killed half-way, symbolic links and devices where a file is written, a
// data file given as the sequential file to write.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "data/layout.h"
#include "data/package_files.h"
#include "data/record_images.h"
#include "platform/recmgr/btrv.h"
#include "platform/recmgr/data_file.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"
#include "tools/ztutil/ztutil_run_testutil.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZT_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZT_UNDER_ASAN 1
#endif
#endif

namespace zt {
namespace {

using test::FirmBuilder;
using test::ProgramRun;
using test::RunResult;

std::string seq(const std::vector<std::string>& records) {
  std::string s;
  for (const std::string& r : records) s += std::to_string(r.size()) + "," + r + "\r\n";
  return s;
}

// The A/R transaction `i` (147 bytes), unique by name.
std::string ar_transaction(int i) {
  ArSpec a;
  a.name = "NAME " + std::to_string(i);
  a.account = std::to_string(i % 1000);
  a.date = test::pdate(1996, 1 + i % 12, 1 + i % 28);
  a.description = "CHARGE";
  a.amount = static_cast<float>(i % 500);
  a.gl_account = 4000;
  return ar_record(a);
}

std::string ar_seq(int first, int count) {
  std::string s;
  for (int i = first; i < first + count; ++i) s += seq({ar_transaction(i)});
  return s;
}

// ztutil in a child process of its own: standard output and error to
// `output`, the address space limited to `memory_limit` bytes (0: none).
pid_t start_ztutil(const std::vector<std::string>& args, const std::string& output, rlim_t memory_limit = 0) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (memory_limit != 0) {
    struct rlimit limit = {memory_limit, memory_limit};
    setrlimit(RLIMIT_AS, &limit);
  }
  int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, 1);
  dup2(out, 2);
  std::vector<std::string> words = {ZT_BIN_DIR "/ztutil"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

int wait_status(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ZtutilLoadSave : public test::ZtutilRunTest {
 protected:
  // Runs `ztutil load ar in.seq` again and again for 3 seconds, each killed
  // at a random point unless it ends first, then `after` looks at the file.
  // The points are drawn within the time one whole load takes here, timed
  // first, so that the kills land inside loads however fast or busy the
  // machine is.  Returns the number of loads killed.
  int kill_loads(unsigned seed, const std::function<void()>& after) {
    using Clock = std::chrono::steady_clock;
    std::mt19937 random(seed);
    const auto started = Clock::now();
    EXPECT_EQ(wait_status(start_ztutil({"load", path("ar"), path("in.seq")}, path("out"))), 0)
        << test::read_file(path("out"));
    const auto whole_us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
    after();
    const auto until = Clock::now() + std::chrono::seconds(3);
    int kills = 0;
    while (Clock::now() < until && !HasFatalFailure()) {
      pid_t pid = start_ztutil({"load", path("ar"), path("in.seq")}, path("out"));
      std::this_thread::sleep_for(std::chrono::microseconds(random() % std::max<long long>(1, whole_us)));
      kill(pid, SIGKILL);
      int status = wait_status(pid);
      if (status == -1) ++kills;
      else EXPECT_EQ(status, 0) << test::read_file(path("out"));
      after();
    }
    return kills;
  }
  // The A/R file exists, wherever the record manager keeps it.
  bool have_ar() {
    bool exists = false;
    EXPECT_EQ(data_file_exists(path("ar"), &exists), 0);
    return exists;
  }
  // A reader counting beside a load holds the file open for an instant at a
  // time, and the record manager rightly refuses to remove an open file
  // (85): try again until the reader lets go.
  void remove_ar() {
    int status = remove_data_file(path("ar"));
    for (int i = 0; status == kStatusFileInUse && i < 2000; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      status = remove_data_file(path("ar"));
    }
    EXPECT_EQ(status, 0);
  }
  // The names in the firm directory.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(firm.dir())) {
      // The printer files a run starts with are no output of ztutil.
      if (e.path().extension() == ".out") continue;
      out.push_back(e.path().filename());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(ZtutilLoadSave, RecordsOfAnotherLengthAreRefusedWithTheirNumber) {
  ASSERT_EQ(ztutil({"create", path("ar")}).exit_status, 0);
  CaseSpec c;
  c.name = "HEADER";
  struct Case { const char* what; std::string second; std::string message; };
  const Case cases[] = {
      {"a case header into the A/R file", case_header_record(c), "is 937 bytes long; the records of"},
      {"one byte short", ar_transaction(2).substr(0, 146), "is 146 bytes long; the records of"},
      {"one byte long", ar_transaction(2) + "x", "is 148 bytes long; the records of"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(test::write_file(path("in.seq"), seq({ar_transaction(1), k.second, ar_transaction(3)})));
    RunResult r = ztutil({"load", path("ar"), path("in.seq")});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.stderr_text.find("record 2 (line 2 of " + path("in.seq") + ") " + k.message), std::string::npos)
        << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("are 147 bytes; nothing loaded"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(firm.record_count("ar"), 0);
  }
}

// A record whose unique key is taken, by a record of the file or by one
// loaded before it, is refused with its number wherever it falls among
// the records the load hands over together, and nothing is loaded; a
// record of another length after it is not the fault reported.
TEST_F(ZtutilLoadSave, TakenUniqueKeyIsRefusedWithItsNumber) {
  auto header = [](int i) {
    CaseSpec c;
    c.record_type = 'A';
    c.name = "CASE " + std::to_string(i);
    c.account = std::to_string(100000 + i);
    return case_header_record(c);
  };
  ASSERT_TRUE(test::write_file(path("first.seq"), seq({header(0)})));
  ASSERT_EQ(ztutil({"load", path("zt1"), path("first.seq")}).exit_status, 0);
  ASSERT_EQ(firm.record_count("zt1"), 1);
  struct Case {
    int at;     // the record number of the taken key
    int taken;  // whose key it repeats
  };
  // In the first batch, at the end of one, in a later one; the file's own
  // record, then one of the load's.
  const Case cases[] = {{5, 0}, {2000, 0}, {2001, 0}, {4500, 0}, {3000, 12}};
  for (const Case& k : cases) {
    SCOPED_TRACE("record " + std::to_string(k.at));
    std::vector<std::string> records;
    for (int i = 1; i <= 5000; ++i) records.push_back(header(i == k.at ? k.taken : i));
    records.push_back(header(9999).substr(1));  // one byte short, after the refused record
    ASSERT_TRUE(test::write_file(path("in.seq"), seq(records)));
    RunResult r = ztutil({"load", path("zt1"), path("in.seq")});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.stderr_text.find("record " + std::to_string(k.at) + " (line " + std::to_string(k.at) + " of " +
                                 path("in.seq") + ") refused: status 5"),
              std::string::npos)
        << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("; nothing loaded"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(firm.record_count("zt1"), 1);
  }
}

// A directory, a device or a socket is refused before it is read, and so
// is /dev/zero under a memory limit; a pipe is read like a file, and a
// large input loads in bounded memory.
TEST_F(ZtutilLoadSave, InputMustBeARegularFileOrAPipe) {
  ASSERT_EQ(::mkdir(path("dir.seq").c_str(), 0755), 0);
  for (const std::string& input : {path("dir.seq"), std::string("/dev/zero")}) {
    SCOPED_TRACE(input);
    RunResult r = ztutil({"load", path("ar"), input});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.stderr_text.find(input + " is a "), std::string::npos) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find(", not a sequential file; nothing loaded"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(names(), std::vector<std::string>{"dir.seq"});  // no file left behind
  }

  ASSERT_EQ(::mkfifo(path("pipe.seq").c_str(), 0600), 0);
  std::thread writer([this] { test::write_file(path("pipe.seq"), ar_seq(0, 500)); });
  RunResult r = ztutil({"load", path("ar"), path("pipe.seq")});
  writer.join();
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(firm.record_count("ar"), 500);

#ifdef ZT_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
#endif
  // 100,000 records (15 MB) within 64 MB of address space; the input once
  // held whole needed several times its size.
  ASSERT_TRUE(test::write_file(path("big.seq"), ar_seq(1000, 100000)));
  constexpr rlim_t kLimit = 64 << 20;
  EXPECT_EQ(wait_status(start_ztutil({"load", path("ar"), "/dev/zero"}, path("zero.out"), kLimit)), 1);
  EXPECT_NE(test::read_file(path("zero.out")).find("/dev/zero is a device"), std::string::npos);
  ASSERT_EQ(wait_status(start_ztutil({"load", path("ar"), path("big.seq")}, path("big.out"), kLimit)), 0)
      << test::read_file(path("big.out"));
  EXPECT_EQ(firm.record_count("ar"), 100500);
}

// A load into a missing file killed at any point leaves no file or the
// whole file, never part of it (only, after a kill, perhaps its private
// building directory); the next load succeeds.
TEST_F(ZtutilLoadSave, KilledLoadIntoAMissingFileLeavesNoFile) {
  ASSERT_TRUE(test::write_file(path("in.seq"), ar_seq(0, 20000)));
  const int kills = kill_loads(7, [this] {
    // No file, or (killed once it was in place, or finished) the whole of it.
    if (!have_ar()) return;
    ASSERT_EQ(firm.record_count("ar"), 20000) << "a load left part of " << path("ar");
    remove_ar();
  });
  EXPECT_GT(kills, 0);
  RunResult r = ztutil({"load", path("ar"), path("in.seq")});
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(firm.record_count("ar"), 20000);
}

// Loads into an existing file are killed at random points while a reader
// counts its records beside them: the reader sees the file before a load
// or after it, never in between; a killed load leaves the file exactly as
// it was, and the next load succeeds.
TEST_F(ZtutilLoadSave, LoadIntoAnExistingFileIsAllOrNoneWhateverHappens) {
  ASSERT_TRUE(test::write_file(path("first.seq"), ar_seq(0, 100)));
  ASSERT_EQ(ztutil({"load", path("ar"), path("first.seq")}).exit_status, 0);
  ASSERT_EQ(ztutil({"save", path("ar"), path("before.seq")}).exit_status, 0);
  constexpr long kMore = 20000;
  ASSERT_TRUE(test::write_file(path("in.seq"), ar_seq(100, kMore)));

  std::atomic<bool> stop{false};
  std::set<long> seen;
  std::thread reader([&] {
    while (!stop) seen.insert(firm.record_count("ar"));
  });
  // Stopped and joined however the test ends.
  struct Join {
    std::atomic<bool>& stop;
    std::thread& thread;
    ~Join() {
      stop = true;
      if (thread.joinable()) thread.join();
    }
  } join{stop, reader};
  const int kills = kill_loads(11, [&] {
    // Killed before its end or after it, or finished: before or after.
    const long n = firm.record_count("ar");
    ASSERT_TRUE(n == 100 || n == 100 + kMore) << n << " records after a load";
    if (n == 100) return;
    remove_ar();
    ASSERT_EQ(ztutil({"load", path("ar"), path("first.seq")}).exit_status, 0);
  });
  stop = true;
  reader.join();
  EXPECT_GT(kills, 0);
  for (long n : seen) EXPECT_TRUE(n == 100 || n == 100 + kMore || n == -1) << n << " records seen";
  ASSERT_EQ(ztutil({"save", path("ar"), path("after.seq")}).exit_status, 0);
  EXPECT_TRUE(test::read_file(path("after.seq")) == test::read_file(path("before.seq")));
  RunResult r = ztutil({"load", path("ar"), path("in.seq")});
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(firm.record_count("ar"), 100 + kMore);
}

TEST_F(ZtutilLoadSave, SaveReplacesOnlyARegularFileThatIsNoDataFile) {
  ASSERT_TRUE(test::write_file(path("in.seq"), ar_seq(0, 3)));
  ASSERT_EQ(ztutil({"load", path("ar"), path("in.seq")}).exit_status, 0);
  const std::string saved = test::read_file(path("in.seq"));

  // A regular file is replaced, its permissions kept; links planted where
  // a temporary file was once written point at a file that stays as it is.
  ASSERT_TRUE(test::write_file(path("out.seq"), "old contents"));
  ASSERT_EQ(::chmod(path("out.seq").c_str(), 0640), 0);
  ASSERT_TRUE(test::write_file(path("victim"), "someone's file"));
  ASSERT_EQ(::symlink(path("victim").c_str(), path("out.seq.tmp").c_str()), 0);
  RunResult r = ztutil({"save", path("ar"), path("out.seq")});
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(test::read_file(path("out.seq")), saved);
  struct stat st;
  ASSERT_EQ(::lstat(path("out.seq").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(test::read_file(path("victim")), "someone's file");

  // Anything else is refused and left as it is.
  ASSERT_EQ(::symlink(path("victim").c_str(), path("link.seq").c_str()), 0);
  ASSERT_EQ(::mkdir(path("dir.seq").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(path("fifo.seq").c_str(), 0600), 0);
  struct Case { std::string target; std::string message; };
  std::vector<Case> cases = {
      {path("link.seq"), "is a symbolic link, not a sequential file"},
      {path("dir.seq"), "is a directory, not a sequential file"},
      {path("fifo.seq"), "is a pipe, not a sequential file"},
      {path("ar"), "is a data file, not a sequential file"},
  };
  // A device node of its own (the null device), where the test may make one.
  if (::mknod(path("null.seq").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
    cases.push_back({path("null.seq"), "is a device, not a sequential file"});
  const std::vector<std::string> before = names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    r = ztutil({"save", path("ar"), c.target});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.stderr_text.find(c.target + " " + c.message + "; nothing saved"), std::string::npos)
        << r.stderr_text;
    EXPECT_EQ(names(), before);  // no temporary file left
  }
  EXPECT_EQ(test::read_file(path("victim")), "someone's file");
  ASSERT_EQ(::lstat(path("null.seq").c_str(), &st) == 0 && S_ISCHR(st.st_mode), cases.size() == 5);
  EXPECT_EQ(firm.record_count("ar"), 3);
}

}  // namespace
}  // namespace zt
