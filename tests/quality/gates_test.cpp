// Hostile input at every door where outside data comes in: each case must
// end with the program's own message (or a plain status), never with a
// read or write past a buffer.  These tests also run under AddressSanitizer
// and UndefinedBehaviorSanitizer, where any such slip fails them.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atneed/atneed_body.h"
#include "atneed/vestrasales_body.h"
#include "collection/account_transactions.h"
#include "collection/first_last.h"
#include "collection/gather.h"
#include "console/console.h"
#include "data/file_table.h"
#include "data/layout.h"
#include "engine/definitions.h"
#include "engine/engine_testutil.h"
#include "engine/page.h"
#include "engine/profile.h"
#include "engine/report_run.h"
#include "platform/recmgr/btrv.h"
#include "platform/recmgr/recmgr_testutil.h"
#include "preneed/contract_totals.h"
#include "tests/support/program_profiles.h"

namespace zt {
namespace {

using test::OpenFirm;
using test::ScriptedConsole;
using test::TempDir;

TEST(Gates, DefinitionLinesOf500CharactersAreRefused) {
  TempDir dir;
  const std::string junk(500, '7');
  struct Case {
    bool histograms;
    std::string content;
  } cases[] = {
      {false, "4000\n" + junk + "\n"},
      {true, "0,3000-3999/Merchandise\n" + junk + "\n"},
      {true, junk},  // no line feed at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 20));
    ReportRun run(pnsales_profile());
    std::string path = dir.write("DEF.DAT", c.content);
    ScriptedConsole console("xx");
    EXPECT_EQ(c.histograms ? load_histograms(path.c_str()) : load_columns(2, path.c_str()), 1);
    EXPECT_TRUE(console.saw("Invalid " + path + " format: line")) << console.last_row(22);
    EXPECT_TRUE(console.saw("too long.")) << console.last_row(22);
  }
}

// A Create block naming 30 key segments: cut short it is refused; whole it
// makes a file whose key of 30 segments stores and finds a record.
TEST(Gates, CreateBlockWithThirtyKeySegments) {
  std::string dir = make_scratch_dir();
  TestKey thirty;
  for (uint16_t i = 0; i < 30; ++i) thirty.push_back(TestSegment{static_cast<uint16_t>(1 + 2 * i), 2});
  const std::string spec = build_file_spec(80, {thirty});
  EXPECT_EQ(create_file(dir + "/cut", spec.substr(0, spec.size() - 16)), kStatusDataBufferTooShort);
  const std::string path = dir + "/whole";
  ASSERT_EQ(create_file(path, spec), 0);
  uint8_t pos[kPosBlockSize] = {};
  char key[kKeyBufferSize + 1] = {};
  std::strncpy(key, path.c_str(), kKeyBufferSize);
  uint16_t len = 0;
  ASSERT_EQ(BTRV(kOpOpen, pos, nullptr, &len, key, 0), 0);
  std::vector<uint8_t> rec(80);
  for (size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<uint8_t>('a' + i % 26);
  uint8_t keybuf[kKeyBufferSize] = {};
  len = 80;
  EXPECT_EQ(BTRV(kOpInsert, pos, rec.data(), &len, keybuf, 0), 0);
  std::vector<uint8_t> back(80, 0);
  len = 80;
  EXPECT_EQ(BTRV(kOpGetFirst, pos, back.data(), &len, keybuf, 0), 0);
  EXPECT_EQ(back, rec);
  EXPECT_EQ(std::memcmp(keybuf, rec.data(), 60), 0);  // the 30 segments, end to end
  len = 0;
  EXPECT_EQ(BTRV(kOpClose, pos, nullptr, &len, nullptr, 0), 0);
}

// Case header and detail records without a zero byte anywhere, the header
// at location 32767, and NaN amounts in the lines, the location and A/R
// records: the reports show their message and go on.
class HostileRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(firm_.ok());
    header_.assign(case_header::kLength, 'H');
    detail_.assign(case_detail::kLength, 'D');
    set_i16(header_.data(), case_header::location, 32767);
    set_date(header_.data(), case_header::case_date, 0x07CB0D1F);  // 31.13.1995
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (uint32_t i = 0; i < case_detail::service_lines.count; ++i)
      set_f32(detail_.data() + case_detail::service_lines.entry(i), line_entry::amount, nan);
    std::memcpy(_file[kFileZt1]->rec_buf, header_.data(), header_.size());
    std::memcpy(_file[kFileZt2]->rec_buf, detail_.data(), detail_.size());
  }
  OpenFirm firm_{{LocationSpec{}}, std::string(20, 'x')};
  std::vector<uint8_t> header_, detail_;
};

TEST_F(HostileRecords, PreneedTotalsReportTheLocationAndUseTheFirst) {
  ContractTotals t;
  EXPECT_EQ(contract_totals(&t), 0);
  EXPECT_TRUE(firm_.console().saw("Location 32767 invalid."));

  std::vector<uint8_t> location(location_rec::kLength, 'L');
  set_f32(location.data(), location_rec::tax1_rate, std::numeric_limits<float>::quiet_NaN());
  LocationTaxRules rules = location_tax_rules(location.data());
  compute_contract_totals(header_.data(), detail_.data(), rules, rules.params, &t);
}

TEST_F(HostileRecords, AtneedCaseLineAndCollectionRecordStayInTheirFields) {
  ReportRun run(vestrasales_report_profile());
  WorkRecord work;
  vestrasales_case_amounts(&work);
  line_no() = 10;
  vestrasales_body().print_case_line(header_.data(), detail_.data(), work);

  ArTransaction ar;
  ar.fill('A');
  set_f32(ar.data(), ar_rec::amount, std::numeric_limits<float>::quiet_NaN());
  AccountTransactions account;
  account.table = {ar};
  account.balance = 12.5;
  uint8_t rec[collection_rec::kLength + 1];
  rec[collection_rec::kLength] = 0x5A;
  build_collection_record(account, rec);
  EXPECT_EQ(rec[collection_rec::kLength], 0x5A);
  // The payor name has no comma and no end: cut at the field, unchanged.
  EXPECT_EQ(get_text(rec, collection_rec::payor_name), std::string(case_detail::payor_name.width, 'D'));
  EXPECT_EQ(first_last(std::string(40, 'D'), 500), std::string(35, 'D'));
}

}  // namespace
}  // namespace zt
