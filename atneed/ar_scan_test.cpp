// The A/R scan on a small firm: which transactions reach the sort file, in
// which order, and how the scan stops.
#include "atneed/ar_scan.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atneed/vestrasales_profile.h"
#include "data/sort_file.h"
#include "console/console.h"
#include "data/file_table.h"
#include "engine/run.h"
#include "engine/report_run.h"
#include "platform/recmgr/recmgr_testutil.h"
#include "tests/support/firm_builder.h"
#include "util/dates.h"

namespace zt {
namespace {

using test::pdate;

// What the sort file holds, in key 1 order: "location group name gl date".
std::vector<std::string> sort_contents() {
  std::vector<std::string> out;
  FileEntry* sort = ar_sort_file();
  uint8_t key[kKeyBufferSize] = {};
  for (int op = kOpGetFirst; bt_get(sort, key, op, 1) == 0; op = kOpGetNext) {
    const uint8_t* r = sort->rec_buf;
    out.push_back(std::to_string(get_i16(r, ar_sort::location)) + " " + get_text(r, ar_sort::group) + " " +
                  get_text(r, ar_sort::name).substr(0, 5) + " " + std::to_string(get_i16(r, ar_sort::gl_account)) +
                  " " + format_date(get_date(r, ar_sort::transaction_date)));
  }
  return out;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class ArScan : public ::testing::Test {
 protected:
  void SetUp() override {
    set_program_style(kStyleVestrasales);
    firm_.with_defaults();
    add_case("ADAMS", 1, "West");
    add_case("BAKER", 1, "WEST");
    add_case("CLARK", 1, "VAULT");
    add_case("DAVIS", 2, "EAST");
  }
  void TearDown() override {
    close_files();
    unsetenv("ZTREST");
    unsetenv("ZTARPT");
  }

  void add_case(const std::string& name, int location, const std::string& group) {
    CaseSpec c;
    c.record_type = 'R';
    c.name = name;
    c.account = "A-" + name.substr(0, 1);
    c.location = location;
    c.group = group;
    c.case_date = pdate(1996, 1, 1);
    firm_.add_case(c);
  }
  void add_tx(const std::string& name, PackedDate date, int gl) {
    ArSpec a;
    a.name = name;
    a.account = "A-" + name.substr(0, 1);
    a.date = date;
    a.amount = 1;
    a.gl_account = gl;
    firm_.add_ar(a);
  }
  // Builds the firm, starts the console with the keys and runs the scan of
  // March 1996.
  int scan(const char* keys, int location = 0) {
    EXPECT_TRUE(firm_.build());
    setenv("ZTREST", firm_.dir().c_str(), 1);
    EXPECT_EQ(console_start_with_keys(keys), 0);
    EXPECT_EQ(open_files(0), 0);
    run_.flags.ar_scan = true;
    return scan_receivables(pdate(1996, 3, 1), pdate(1996, 3, 31), location);
  }

  test::FirmBuilder firm_;
  ReportRun run_{vestrasales_profile()};
};

TEST_F(ArScan, CopiesThePeriodWithoutPaymentAccounts) {
  add_tx("ADAMS", pdate(1996, 2, 29), 4000);   // before the period
  add_tx("ADAMS", pdate(1996, 3, 1), 1109);
  add_tx("ADAMS", pdate(1996, 3, 2), 1110);
  add_tx("ADAMS", pdate(1996, 3, 3), 1150);
  add_tx("ADAMS", pdate(1996, 3, 4), 1190);
  add_tx("BAKER", pdate(1996, 3, 5), 1191);
  add_tx("CLARK", pdate(1996, 3, 31), 4000);   // the last day
  add_tx("DAVIS", pdate(1996, 3, 6), 4000);    // location 2
  add_tx("BAKER", pdate(1996, 4, 1), 4000);    // ends the scan
  add_tx("NOBODY", pdate(1996, 4, 2), 4000);   // never read: no case
  ASSERT_EQ(scan(""), 0);
  // Key 1 takes "West" and "WEST" as one group, in date order.
  EXPECT_EQ(sort_contents(), (std::vector<std::string>{
                                 "1 VAULT CLARK 4000 03/31/96", "1 West ADAMS 1109 03/01/96",
                                 "1 WEST BAKER 1191 03/05/96", "2 EAST DAVIS 4000 03/06/96"}));
  EXPECT_EQ(bt_close(_file[kFileAr]), kStatusFileNotOpen);  // closed again
  std::string path = ar_sort_file()->path;
  EXPECT_EQ(path, firm_.dir() + "/arsort.tmp");
  EXPECT_TRUE(sort_file_held(path.c_str()));
  ar_close_down();
  EXPECT_FALSE(exists(path));
  EXPECT_FALSE(sort_file_held(path.c_str()));
}

TEST_F(ArScan, ChosenLocationAndEmptyPeriod) {
  add_tx("ADAMS", pdate(1996, 3, 9), 4000);
  add_tx("DAVIS", pdate(1996, 3, 10), 4000);
  ASSERT_EQ(scan("", 2), 0);
  EXPECT_EQ(sort_contents(), std::vector<std::string>{"2 EAST DAVIS 4000 03/10/96"});
  ar_close_down();

  // Nothing in the period: an empty sort file, ready.
  ASSERT_EQ(console_start_with_keys(""), 0);
  ASSERT_EQ(open_files(0), 0);
  ASSERT_EQ(scan_receivables(pdate(1997, 3, 1), pdate(1997, 3, 31), 0), 0);
  EXPECT_TRUE(sort_contents().empty());
  ar_close_down();
}

TEST_F(ArScan, MissingCaseStopsTheScan) {
  add_tx("ADAMS", pdate(1996, 3, 1), 4000);
  add_tx("NOBODY", pdate(1996, 3, 2), 4000);
  add_tx("BAKER", pdate(1996, 3, 3), 4000);
  // Two messages: the missing case and the end of the scan.
  ASSERT_EQ(scan("xx"), kGatherFailed);
  EXPECT_EQ(script_keys_left(), 0);
  ar_close_down();
}

TEST_F(ArScan, PauseGoesOnOrQuits) {
  add_tx("ADAMS", pdate(1996, 3, 1), 4000);
  add_tx("BAKER", pdate(1996, 3, 2), 4000);
  // A key typed during the scan pauses it; any other key goes on with the
  // transaction just read.
  ASSERT_EQ(scan("~ax"), 0);
  EXPECT_EQ(sort_contents().size(), 2u);
  ar_close_down();

  ASSERT_EQ(console_start_with_keys("~a<F3>"), 0);
  ASSERT_EQ(open_files(0), 0);
  EXPECT_EQ(scan_receivables(pdate(1996, 3, 1), pdate(1996, 3, 31), 0), kGatherStopped);
  EXPECT_TRUE(sort_contents().empty());
  ar_close_down();
}

TEST_F(ArScan, SortFilePathTooLongOrInAMissingDirectory) {
  std::string dir = firm_.dir() + "/" + std::string(250, 'd');
  setenv("ZTARPT", dir.c_str(), 1);
  ASSERT_EQ(scan("x"), kGatherFailed);  // one message
  EXPECT_EQ(script_keys_left(), 0);
  EXPECT_EQ(ar_sort_file()->path[0], '\0');
  ar_close_down();

  // A directory that does not exist: the creation's two messages.
  setenv("ZTARPT", (firm_.dir() + "/missing").c_str(), 1);
  ASSERT_EQ(console_start_with_keys("xx"), 0);
  ASSERT_EQ(open_files(0), 0);
  EXPECT_EQ(scan_receivables(pdate(1996, 3, 1), pdate(1996, 3, 31), 0), kGatherFailed);
  EXPECT_EQ(script_keys_left(), 0);
  ar_close_down();
}

// The scan once on each engine: on the server the transactions are read a
// block ahead and their case headers asked for together.
class ArScanBlocks : public OnEachEngine<ArScan> {};
INSTANTIATE_ENGINES(ArScanBlocks);

// 80 transactions in the period, every fifth on a payment account, then
// one past it: all but the payments reach the sort file, across the block
// bound and up to the period's end inside the second block.  A case
// missing inside the second block stops the scan there, with what came
// before it copied.
TEST_P(ArScanBlocks, TransactionsAcrossBlocksUpToTheEndOrAMissingCase) {
  const char* const names[] = {"ADAMS", "BAKER", "CLARK", "DAVIS"};
  auto add_period = [&](int count, int missing_at) {
    for (int i = 0; i < count; ++i) {
      const PackedDate date = pdate(1996, 3, 1 + i * 30 / count);
      add_tx(i == missing_at ? "NOBODY" : names[i % 4], date, i % 5 == 4 ? 1150 : 4000);
    }
  };
  add_period(80, -1);
  add_tx("ADAMS", pdate(1996, 4, 1), 4000);
  ASSERT_EQ(scan(""), 0);
  EXPECT_EQ(sort_contents().size(), 64u);
  ar_close_down();

  add_period(80, 70);  // a second set, with no case for the 71st
  ASSERT_EQ(scan("xx"), kGatherFailed);
  EXPECT_EQ(script_keys_left(), 0);
  // In date order up to the missing case (27 March): the first set's 72
  // transactions of those days and the second set's 70 before it, each
  // without its payments (14 of either).
  EXPECT_EQ(sort_contents().size(), 58u + 56u);
  ar_close_down();
}

}  // namespace
}  // namespace zt
