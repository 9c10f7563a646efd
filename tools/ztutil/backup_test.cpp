// ztutil backup and restore run for real: a quiet backup and one taken
// while a load and a report run beside it, restores that refuse a firm
// with data unless told --replace, and nothing at DEST ever replaced.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "data/package_files.h"
#include "data/record_images.h"
#include "tests/support/program_run.h"
#include "tools/ztutil/ztutil_run_testutil.h"

namespace zt {
namespace {

using test::ProgramRun;
using test::RunResult;

class Backup : public test::ZtutilRunTest {
 protected:
  void SetUp() override {
    if (const char* server = std::getenv("ZTSERVER"); server != nullptr && *server != '\0') on_server_ = true;
    ASSERT_EQ(ztutil({"demo", path("demo")}).exit_status, 0);
  }
  // The records of a data file in stored order.
  std::string records(const std::string& file) {
    const std::string seq = path("records.seq");
    RunResult r = ztutil({"save", file, seq});
    EXPECT_EQ(r.exit_status, 0) << r.describe();
    return test::read_file(seq);
  }
  bool on_server_ = false;
};

TEST_F(Backup, CopiesTheFirmAndRestoresItOnlyWhereNoDataIsOrWhenTold) {
  RunResult r = ztutil({"backup", path("demo"), path("bk")});
  if (on_server_) {
    // On the server pg_dump is the tool; nothing is written.
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.stderr_text.find("pg_dump"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(test::read_file(path("bk/zt1")), "");
    return;
  }
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_NE(r.stdout_text.find("ar         740 records"), std::string::npos) << r.stdout_text;
  for (const FileDefinition& def : package_file_definitions())
    EXPECT_EQ(records(path("bk/") + def.kind), records(path("demo/") + def.kind)) << def.kind;
  for (const char* f : {"info.000", "zt.prn", "SALES.DAT", "VESTRA.HST"})
    EXPECT_EQ(test::read_file(path("bk/") + f), test::read_file(path("demo/") + f)) << f;

  // Nothing at DEST is replaced.
  ASSERT_EQ(::mkdir(path("taken").c_str(), 0777), 0);
  ASSERT_TRUE(test::write_file(path("taken/zt.prn"), "mine"));
  r = ztutil({"backup", path("demo"), path("taken")});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.stderr_text.find("already holds zt.prn"), std::string::npos) << r.stderr_text;
  EXPECT_EQ(test::read_file(path("taken/zt.prn")), "mine");
  EXPECT_EQ(test::read_file(path("taken/zt1")), "");

  // A firm with data is restored over only with --replace.
  const std::string before = records(path("demo/ar"));
  ASSERT_TRUE(test::write_file(path("one.seq"), "147," + ar_record({"Zed", "1", 0, "x", 1, 1110, 0}) + "\r\n"));
  ASSERT_EQ(ztutil({"load", path("demo/ar"), path("one.seq")}).exit_status, 0);
  r = ztutil({"restore", path("bk"), path("demo")});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.stderr_text.find("holds a firm's data (zt1); --replace"), std::string::npos) << r.stderr_text;
  EXPECT_NE(records(path("demo/ar")), before);
  r = ztutil({"restore", "--replace", path("bk"), path("demo")});
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(records(path("demo/ar")), before);
  // Into a new directory without asking; a report runs there.
  r = ztutil({"restore", path("bk"), path("again")});
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  RunResult report = ProgramRun("arcollect", path("again")).keys("<Enter><Enter>P").run();
  EXPECT_EQ(report.exit_status, 0) << report.describe();
  EXPECT_GT(report.printer.size(), 1000u);
}

TEST_F(Backup, TakenWhileALoadAndAReportRunIsAConsistentSnapshot) {
  if (on_server_) GTEST_SKIP() << "on the server pg_dump is the backup tool";
  ASSERT_EQ(ztutil({"backup", path("demo"), path("quiet")}).exit_status, 0);
  // 20,000 more A/R transactions, loaded in one transaction while the
  // backup copies the firm and a report reads it.
  std::string seq;
  for (int i = 0; i < 20000; ++i) {
    ArSpec a;
    a.name = a.account = std::to_string(i);
    a.name.insert(0, "LOAD ");
    a.description = "Load";
    a.amount = 1.0f;
    a.gl_account = 1110;
    seq += "147," + ar_record(a) + "\r\n";
  }
  ASSERT_TRUE(test::write_file(path("more.seq"), seq));
  RunResult load, report;
  std::thread loader([&] { load = ztutil({"load", path("demo/ar"), path("more.seq")}); });
  std::thread reader([&] { report = ProgramRun("arcollect", path("demo")).keys("<Enter><Enter>P").run(); });
  RunResult busy = ztutil({"backup", path("demo"), path("busy")});
  loader.join();
  reader.join();
  ASSERT_EQ(busy.exit_status, 0) << busy.describe();
  ASSERT_EQ(load.exit_status, 0) << load.describe();
  EXPECT_EQ(report.exit_status, 0) << report.describe();

  // Restored, the busy backup is the firm before the load or after it,
  // never between, and otherwise the quiet backup's records.
  ASSERT_EQ(ztutil({"restore", path("busy"), path("restored")}).exit_status, 0);
  const std::string ar = records(path("restored/ar"));
  EXPECT_TRUE(ar == records(path("quiet/ar")) || ar == records(path("demo/ar")));
  for (const FileDefinition& def : package_file_definitions()) {
    if (def.kind == "ar") continue;
    EXPECT_EQ(records(path("restored/") + def.kind), records(path("quiet/") + def.kind)) << def.kind;
  }
}

}  // namespace
}  // namespace zt
