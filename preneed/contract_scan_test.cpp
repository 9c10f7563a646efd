#include "engine/start_up.h"
#include "preneed/contract_scan.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/file_table.h"
#include "data/layout.h"
#include "engine/definitions.h"
#include "engine/engine_testutil.h"
#include "engine/groups.h"
#include "engine/page.h"
#include "engine/report_run.h"
#include "engine/run.h"
#include "platform/recmgr/recmgr_testutil.h"
#include "preneed/pnsales_body.h"
#include "util/dates.h"
#include "util/text.h"

namespace zt {
namespace {

using test::pdate;

// What the scan read: the operation and the contract it landed on.
struct Read {
  int op;
  std::string name;  // "" when the call failed
};
std::vector<Read> g_reads;
int g_read_limit = 1000;

int recording_reader(FileEntry* entry, void* key, int op, int key_num) {
  if (static_cast<int>(g_reads.size()) >= g_read_limit) {
    btrv_errno = kStatusEndOfFile;
    return kStatusEndOfFile;
  }
  const int st = bt_get(entry, key, op, key_num);
  g_reads.push_back({op, st == 0 ? trim_right(get_text(entry->rec_buf, case_header::name)) : std::string()});
  return st;
}

// pnsales run in this process over a firm, with the scan's reads recorded.
class ContractScan : public ::testing::Test {
 protected:
  void SetUp() override {
    firm_.with_defaults();
    LocationSpec second;
    second.number = 2;
    second.name = "SECOND CHAPEL";
    firm_.add_location(second);
    firm_.add_file("SALES.DAT", "4000-4099\n\n\n\n4000-4099\n\n\n\n\n\n4000-4099\n");
    firm_.add_file("SALES.HST", "0,4000-4099/Services\n");
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    g_reads.clear();
    g_read_limit = 1000;
    set_header_reader(recording_reader);
  }
  void TearDown() override {
    set_header_reader(nullptr);
    EXPECT_EQ(chdir(cwd_), 0);
  }

  CaseSpec contract(const std::string& name, int location, const std::string& group, PackedDate date,
                    bool in_period) {
    CaseSpec c;
    c.name = name;
    c.account = strprintf("P%d", ++accounts_);
    c.location = location;
    c.group = group;
    c.contract_date = date;
    c.with_detail = in_period;  // the scan must never need the others
    c.services = {LineSpec{4000, 0, 100, 0, 0}};
    return c;
  }

  // Builds the firm and runs pnsales with the selection keys (location,
  // period, summary mode, printer, no statistics); the exit status.
  int run(const std::string& selection, const std::string& after = "SPN") {
    if (!firm_.build()) return -1;
    test::point_environment_at(firm_.dir());
    if (chdir(firm_.dir().c_str()) != 0) return -1;
    console_ = std::make_unique<test::ScriptedConsole>(selection + after);
    set_console_started_for_testing(true);
    char arg0[] = "pnsales";
    char* argv[] = {arg0, nullptr};
    run_.reset();
    run_.emplace(pnsales_report_profile());
    return run_report(*run_, 1, argv);
  }
  // The counters of the last run.
  const GroupState& groups() const { return run_->groups; }

  test::FirmBuilder firm_;
  std::unique_ptr<test::ScriptedConsole> console_;
  std::optional<ReportRun> run_;
  test::PrintCapture capture_;
  char cwd_[4096];
  int accounts_ = 0;
};

// Contracts before the period are skipped by one repositioning to the
// start date within their group, those after it by one repositioning past
// the group; the scan stops at the first contract of the next location.
TEST_F(ContractScan, RepositionsInsteadOfReadingOn) {
  firm_.add_case(contract("A1", 1, "ALPHA", pdate(1996, 6, 29), false));
  firm_.add_case(contract("A2", 1, "ALPHA", pdate(1996, 6, 30), false));
  firm_.add_case(contract("A3", 1, "ALPHA", pdate(1996, 7, 1), true));
  firm_.add_case(contract("A4", 1, "ALPHA", pdate(1996, 9, 30), true));
  firm_.add_case(contract("A5", 1, "ALPHA", pdate(1996, 10, 1), false));
  firm_.add_case(contract("A6", 1, "ALPHA", pdate(1996, 10, 2), false));
  firm_.add_case(contract("B1", 1, "BRAVO", pdate(1996, 12, 1), false));
  firm_.add_case(contract("B2", 1, "BRAVO", pdate(1997, 1, 1), false));
  firm_.add_case(contract("C1", 1, "CHARLIE", pdate(1996, 8, 1), true));
  firm_.add_case(contract("D1", 2, "DELTA", pdate(1996, 8, 1), true));
  firm_.add_case(contract("D2", 2, "DELTA", pdate(1996, 8, 2), true));
  ASSERT_EQ(run("1<Enter>Q3<Enter>96<Enter>"), 0);

  const std::vector<std::pair<int, std::string>> expected = {
      {kOpGetGreaterOrEqual, "A1"},  // too early: to the start date
      {kOpGetGreaterOrEqual, "A3"},
      {kOpGetNext, "A4"},
      {kOpGetNext, "A5"},            // too late: past the group
      {kOpGetGreater, "B1"},         // too late again: past BRAVO
      {kOpGetGreater, "C1"},
      {kOpGetNext, "D1"},            // another location ends the scan
  };
  ASSERT_EQ(g_reads.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(g_reads[i].op, expected[i].first) << i;
    EXPECT_EQ(g_reads[i].name, expected[i].second) << i;
  }
  EXPECT_EQ(groups().total_calls, 3);
  EXPECT_NE(capture_.bytes().find("Group Subtotal (  2 Calls)"), std::string::npos);
}

// All locations: the scan reads on into the next location and ends at the
// end of the file.
TEST_F(ContractScan, AllLocationsEndAtTheEndOfTheFile) {
  firm_.add_case(contract("A1", 1, "ALPHA", pdate(1996, 7, 1), true));
  firm_.add_case(contract("D1", 2, "DELTA", pdate(1996, 6, 1), false));
  firm_.add_case(contract("D2", 2, "DELTA", pdate(1996, 8, 2), true));
  ASSERT_EQ(run("<Enter>Q3<Enter>96<Enter>"), 0);
  ASSERT_EQ(g_reads.size(), 4u);
  EXPECT_EQ(g_reads[1].name, "D1");
  EXPECT_EQ(g_reads[2].op, kOpGetGreaterOrEqual);
  EXPECT_EQ(g_reads[2].name, "D2");
  EXPECT_EQ(g_reads[3].name, "");  // end of file
  EXPECT_EQ(groups().total_calls, 2);
  EXPECT_EQ(groups().calls_by_location[1], 1);
}

// 10 groups of 1,000 contracts with 10 of each in the period: the reads of
// the case header file stay within the period's contracts plus two per
// group plus the last one.
TEST_F(ContractScan, ReadsOnlyThePeriodOfALargeFile) {
  constexpr int kGroups = 10, kPerGroup = 1000, kInside = 10;
  for (int g = 0; g < kGroups; ++g) {
    const std::string group = strprintf("GROUP%d", g);
    for (int i = 0; i < kPerGroup; ++i) {
      // Days from 1 January 1990 on; the period is 10 days in 1992.
      const int outside_before = (kPerGroup - kInside) / 2;
      int day;
      bool inside = false;
      if (i < outside_before) {
        day = i;
      } else if (i < outside_before + kInside) {
        day = 1000 + (i - outside_before);
        inside = true;
      } else {
        day = 2000 + i;
      }
      const PackedDate date = date_of_day(day_number(pdate(1990, 1, 1)) + day);
      firm_.add_case(contract(strprintf("C%d", g * kPerGroup + i), 1, group, date, inside));
    }
  }
  const PackedDate first = date_of_day(day_number(pdate(1990, 1, 1)) + 1000);
  const PackedDate last = date_of_day(day_number(pdate(1990, 1, 1)) + 1009);
  const std::string range = "R" + format_date(first).erase(5, 1).erase(2, 1) + "<Enter>" +
                            format_date(last).erase(5, 1).erase(2, 1) + "<Enter>";
  ASSERT_EQ(run("1<Enter>" + range), 0);
  EXPECT_EQ(groups().total_calls, kGroups * kInside);
  EXPECT_LE(static_cast<int>(g_reads.size()), kGroups * kInside + 2 * kGroups + 1);
}

// A damaged contract date beyond the date that repositioning uses cannot
// hold the scan on one record.
TEST_F(ContractScan, ADamagedDateDoesNotHoldTheScan) {
  firm_.add_case(contract("A1", 1, "ALPHA", pdate(1996, 7, 1), true));
  firm_.add_case(contract("A2", 1, "ALPHA", pdate(1996, 10, 1), false));
  firm_.add_case(contract("BAD", 1, "ALPHA", 40u | (13u << 8) | (0xFFFFu << 16), false));
  firm_.add_case(contract("B1", 1, "BRAVO", pdate(1996, 7, 2), true));
  g_read_limit = 50;
  ASSERT_EQ(run("1<Enter>Q3<Enter>96<Enter>"), 0);
  EXPECT_LT(g_reads.size(), 10u);
  EXPECT_EQ(groups().total_calls, 2);
}

// Two contracts of one group dated FF FF FF FF lie beyond the date that
// repositions past the group, so that repositioning from the second lands
// on the first again.  The scan ends there with the scan-end message; the
// report is finished, says on its last line that it is incomplete, and the
// run ends with exit status 1.
TEST_F(ContractScan, ARepositioningBackToAPassedContractEndsTheScan) {
  firm_.add_case(contract("A1", 1, "ALPHA", pdate(1996, 7, 1), true));
  firm_.add_case(contract("FF1", 1, "ALPHA", 0xFFFFFFFFu, false));
  firm_.add_case(contract("FF2", 1, "ALPHA", 0xFFFFFFFFu, false));
  firm_.add_case(contract("B1", 1, "BRAVO", pdate(1996, 7, 2), true));
  g_read_limit = 50;
  ASSERT_EQ(run("1<Enter>Q3<Enter>96<Enter>", "SPxN"), 1);
  const std::vector<std::pair<int, std::string>> expected = {
      {kOpGetGreaterOrEqual, "A1"},
      {kOpGetNext, "FF1"},
      {kOpGetGreater, "FF1"},  // landed on itself: read on
      {kOpGetNext, "FF2"},
      {kOpGetGreater, "FF1"},  // back to a contract passed: the end
  };
  ASSERT_EQ(g_reads.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(g_reads[i].op, expected[i].first) << i;
    EXPECT_EQ(g_reads[i].name, expected[i].second) << i;
  }
  EXPECT_TRUE(console_->saw("Error ending scan of " + firm_.path("zt1") + " - 8"));
  EXPECT_EQ(groups().total_calls, 1);
  const std::string out = capture_.bytes();
  EXPECT_NE(out.find("Grand Total"), std::string::npos);
  EXPECT_NE(
      out.find("*** REPORT INCOMPLETE: ERROR ENDING SCAN OF " + firm_.path("zt1") + " - 8 (invalid positioning) ***"),
      std::string::npos);
}

// The scan once on each engine: on the server the contracts of the period
// are read a block ahead and their look-ups asked for together.
class ContractScanBlocks : public OnEachEngine<ContractScan> {};
INSTANTIATE_ENGINES(ContractScanBlocks);

// 70 contracts of one group and 10 of the next in the period, so that the
// second block begins inside the first group and repositions into the
// second; details missing at the last contract of the first block, the
// first of the second and one after the repositioning.  The reads are the
// unbatched scan's, every contract is handled once and in order, each
// missing detail is met at its own contract, and the end of the file ends
// the scan without an error.
TEST_P(ContractScanBlocks, BlocksKeepTheReadsAndTheOrderOfTheContracts) {
  constexpr int kFirst = 70, kSecond = 10;
  const std::vector<std::string> missing = {"A63", "A64", "B5"};
  auto is_missing = [&](const std::string& name) {
    return std::find(missing.begin(), missing.end(), name) != missing.end();
  };
  std::vector<std::pair<int, std::string>> expected;
  std::vector<std::string> in_period;
  auto add_group = [&](char letter, const std::string& group, int count) {
    const std::string before = std::string(1, letter) + "-BEFORE", after = std::string(1, letter) + "-AFTER";
    firm_.add_case(contract(before, 1, group, pdate(1996, 6, 1), false));
    expected.push_back({expected.empty() ? kOpGetGreaterOrEqual : kOpGetGreater, before});
    for (int i = 0; i < count; ++i) {
      const std::string name = std::string(1, letter) + std::to_string(i);
      const PackedDate date = date_of_day(day_number(pdate(1996, 7, 1)) + i);
      firm_.add_case(contract(name, 1, group, date, !is_missing(name)));
      expected.push_back({i == 0 ? kOpGetGreaterOrEqual : kOpGetNext, name});
      in_period.push_back(name);
    }
    firm_.add_case(contract(after, 1, group, pdate(1996, 10, 1), false));
    expected.push_back({kOpGetNext, after});
  };
  add_group('A', "ALPHA", kFirst);
  add_group('B', "BRAVO", kSecond);
  expected.push_back({kOpGetGreater, ""});  // past BRAVO: the end of the file
  // Each missing detail: its message, "N" to creating one, the message
  // that the contract's parts are missing.
  std::string answers;
  for (size_t i = 0; i < missing.size(); ++i) answers += "xNx";
  ASSERT_EQ(run("1<Enter>Q3<Enter>96<Enter>", "DPN" + answers), 0);

  ASSERT_EQ(g_reads.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(g_reads[i].op, expected[i].first) << i;
    EXPECT_EQ(g_reads[i].name, expected[i].second) << i;
  }
  EXPECT_EQ(groups().total_calls, kFirst + kSecond - static_cast<int>(missing.size()));
  for (const std::string& name : missing) EXPECT_TRUE(console_->saw("Can't find parts for " + name)) << name;
  EXPECT_FALSE(console_->saw("Error ending scan"));
  // The detail lines in the order read, the missing ones left out.
  const std::string out = capture_.bytes();
  size_t at = 0;
  for (const std::string& name : in_period) {
    const size_t found = out.find(" " + name + " ", at);
    if (is_missing(name)) {
      EXPECT_TRUE(found == std::string::npos || out.find(" " + name + " ") < at) << name;
      continue;
    }
    ASSERT_NE(found, std::string::npos) << name;
    at = found;
  }
}

}  // namespace
}  // namespace zt
