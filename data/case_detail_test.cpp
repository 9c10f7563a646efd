/*
 * Builds a firm with two cases, one with a detail record and one without, and runs
 * fetch_case_detail on each. Scripted keys play the operator, and the number of keys left over
 * shows whether a question was asked. Record counts and buffer contents show what was stored.
 */
#include "data/case_detail.h"

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "data/file_table.h"
#include "data/layout.h"
#include "data/screen_log_testutil.h"
#include "tests/support/firm_builder.h"
#include "console/program_style.h"
#include "tests/support/program_profiles.h"

namespace zt {
namespace {

using test::FirmBuilder;
using test::ScreenLog;

class CaseDetailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_program_style(kStylePnsales);
    firm_.with_defaults();
    CaseSpec with;
    with.name = "SMITH JOHN";
    with.account = "A100";
    with.comments = "has detail";
    CaseSpec without;
    without.name = "JONES MARY";
    without.account = "A200";
    without.with_detail = false;
    firm_.add_case(with).add_case(without);
    ASSERT_TRUE(firm_.build());
    // Points the program at the built firm, so it has to be set before open_files in load_header.
    setenv("ZTREST", firm_.dir().c_str(), 1);
  }
  void TearDown() override {
    close_files();
    unsetenv("ZTREST");
  }
  // Opens the table and makes the named case's header current.
  void load_header(const std::string& name) {
    ASSERT_EQ(open_files(0), 0);
    uint8_t key[kKeyBufferSize] = {};
    bool found = false;
    // Walks the headers from the first one; key carries the position from one bt_get to the next.
    // The loop stops with the match still in the record buffer, where fetch_case_detail looks for
    // it.
    for (int op = kOpGetFirst; bt_get(_file[kFileZt1], key, op, 0) == 0; op = kOpGetNext) {
      // rfind with position 0 tests for a prefix, so the name field may hold more behind the name.
      if (get_text(_file[kFileZt1]->rec_buf, case_header::name).rfind(name, 0) == 0) {
        found = true;
        break;
      }
    }
    ASSERT_TRUE(found) << name;
  }
  std::string zt2() const { return firm_.dir() + "/zt2"; }
  FirmBuilder firm_;
};

TEST_F(CaseDetailTest, ExistingDetailIsFetchedSilently) {
  // The z is a spare key: if it is still there at the end, no message waited for a key.
  ScreenLog log("z");
  load_header("SMITH JOHN");
  EXPECT_EQ(fetch_case_detail(), 0);
  EXPECT_EQ(script_keys_left(), 1);
  EXPECT_EQ(get_text(_file[kFileZt2]->rec_buf, case_detail::comments).substr(0, 10), "has detail");
}

TEST_F(CaseDetailTest, MissingDetailDeclinedSkipsTheCase) {
  // A plain n and an unrelated key must both decline.
  for (const char* answer : {"n", "q"}) {
    // The x dismisses the error message; the answer then goes to the question.
    ScreenLog log(std::string("x") + answer);
    load_header("JONES MARY");
    EXPECT_EQ(fetch_case_detail(), 1);
    EXPECT_TRUE(log.saw("Can't find record for JONES MARY")) << log.dump();
    // The row is cut at column 79, before the status.
    EXPECT_TRUE(log.saw(" in " + zt2() + " -")) << log.dump();
    EXPECT_EQ(btrv_errno, kStatusKeyNotFound);
    EXPECT_TRUE(log.saw("Create one and proceed? (Y/N)")) << log.dump();
    close_files();
    // The one record is the detail of SMITH JOHN from the setup, so declining stored nothing.
    EXPECT_EQ(firm_.record_count("zt2"), 1);
  }
}

TEST_F(CaseDetailTest, MissingDetailCreatedOnYesStaysForTheNextRun) {
  {
    ScreenLog log("xY");
    load_header("JONES MARY");
    EXPECT_EQ(fetch_case_detail(), 0);
    const uint8_t* d = _file[kFileZt2]->rec_buf;
    // The new record must carry the header's key, or the next run could not find it.
    EXPECT_EQ(get_raw(d, case_detail::key0), get_raw(_file[kFileZt1]->rec_buf, case_header::key0));
    // The amount and the comments stand for the rest of the record, which was zeroed before the
    // insert.
    EXPECT_EQ(get_f32(d + case_detail::service_lines.entry(0), line_entry::amount), 0.0f);
    EXPECT_EQ(get_text(d, case_detail::comments), "");
    close_files();
  }
  // The files are opened again here, so the record must come from disk; the unread z shows that
  // the question is not repeated.
  ScreenLog next_run("z");
  load_header("JONES MARY");
  EXPECT_EQ(fetch_case_detail(), 0);
  EXPECT_EQ(script_keys_left(), 1);
  EXPECT_EQ(firm_.record_count("zt2"), 2);
}

TEST_F(CaseDetailTest, OtherStatusShowsOnlyTheFirstMessage) {
  ScreenLog log("xz");
  load_header("SMITH JOHN");
  // With the file closed the read fails with a status other than key not found.
  ASSERT_EQ(bt_close(_file[kFileZt2]), 0);
  EXPECT_EQ(fetch_case_detail(), 1);
  EXPECT_TRUE(log.saw("Can't find record for SMITH JOHN")) << log.dump();
  EXPECT_EQ(btrv_errno, kStatusFileNotOpen);
  EXPECT_FALSE(log.saw("Create one"));
  // The x went to the first message. The z is left, so no question followed.
  EXPECT_EQ(script_keys_left(), 1);
}

}  // namespace
}  // namespace zt
