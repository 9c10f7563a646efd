/*
 * Plays scripted keystrokes into the period dialogue and checks the record, the prompts and the
 * return value that come out. A ScriptedConsole is built before each dialogue, because
 * select_report_period takes its keys from there and, where a case gives one, its clock. The
 * fixture's run holds the selection record and the profile that decides on the detail question, so
 * it has to exist before the dialogue starts. Titles are checked on a plain Selection that no
 * dialogue has filled.
 */
#include "engine/selection.h"

#include <gtest/gtest.h>

#include "data/company.h"
#include "engine/engine_testutil.h"
#include "engine/profile.h"
#include "engine/report_run.h"
#include "tests/support/program_profiles.h"
#include "util/dates.h"

namespace zt {
namespace {

using test::ScriptedConsole;
using test::pdate;

// One dialogue and the record it must leave. The keys follow the order of the prompts: location,
// period letter, the period's own values, detail. The letter takes effect without Enter, so "M2"
// already answers two prompts. The clock matters because the century of a two-digit year is
// derived from it: 25 under a 2026 clock gives 2025.
struct DialogueCase {
  const char* name;
  const char* clock;
  const char* keys;
  int location, period_type, month, quarter, year, detail;
  PackedDate start, end;
};

class SelectionTest : public ::testing::Test {
 protected:
  // With three locations the accepted numbers are 1 to 3, which makes 4 the first one that is
  // asked again.
  void SetUp() override { location_count = 3; }
  // Optional, so that a test can end this run and start another under a different profile.
  std::optional<ReportRun> run_{std::in_place, pnsales_profile()};
};

// The cases share one run and therefore one record. The quarter case that follows the December
// case expects month 0, so the dialogue must also clear what an earlier one left behind.
TEST_F(SelectionTest, DialogueFillsTheSelection) {
  // A refused answer needs its replacement in the same script: 4 and -1 are passed over before
  // location 3, and 13 and 0 before month 12. A wrong letter needs no Enter, as with the x before
  // Q5.
  const DialogueCase cases[] = {
      {"enter selects all, leap February", "1996-07-15 10:00", "<Enter>M2<Enter>96<Enter><Enter>",
       0, 0, 2, 0, 96, 1, pdate(1996, 2, 1), pdate(1996, 2, 29)},
      {"February of a common year", "1996-07-15 10:00", "1<Enter>m2<Enter>95<Enter>D", 1, 0, 2, 0,
       95, 1, pdate(1995, 2, 1), pdate(1995, 2, 28)},
      {"out-of-range location and month re-asked", "1996-07-15 10:00",
       "4<Enter>-1<Enter>3<Enter>M13<Enter>0<Enter>12<Enter>95<Enter>s", 3, 0, 12, 0, 95, 0,
       pdate(1995, 12, 1), pdate(1995, 12, 31)},
      {"text without digits means all, third quarter", "1996-07-15 10:00",
       "ab<Enter>xQ5<Enter>3<Enter>89<Enter>XS", 0, 1, 0, 3, 89, 0, pdate(1989, 7, 1),
       pdate(1989, 9, 30)},
      {"first quarter", "1996-07-15 10:00", "2<Enter>q1<Enter>96<Enter><Enter>", 2, 1, 0, 1, 96, 1,
       pdate(1996, 1, 1), pdate(1996, 3, 31)},
      {"a 2025 quarter under a 2026 clock", "2026-02-10 09:00", "<Enter>Q4<Enter>25<Enter><Enter>",
       0, 1, 0, 4, 25, 1, pdate(2025, 10, 1), pdate(2025, 12, 31)},
      {"December of last year", "2026-02-10 09:00", "<Enter>M12<Enter>25<Enter><Enter>", 0, 0, 12,
       0, 25, 1, pdate(2025, 12, 1), pdate(2025, 12, 31)},
      {"year period", "1996-07-15 10:00", "<Enter>Y94<Enter><Enter>", 0, 2, 0, 0, 94, 1,
       pdate(1994, 1, 1), pdate(1994, 12, 31)},
      // The window puts January 1 of '28 in 2028; the end stays in that year.
      {"year period near the window's edge", "2026-06-15 09:00", "<Enter>Y28<Enter><Enter>", 0, 2,
       0, 0, 28, 1, pdate(2028, 1, 1), pdate(2028, 12, 31)},
      {"range, a blank date re-asked", "1996-07-15 10:00",
       "1<Enter>R<Enter>070196<Enter>063096<Enter>s", 1, 3, 0, 0, 0, 0, pdate(1996, 7, 1),
       pdate(1996, 6, 30)},
  };
  for (const DialogueCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole console(c.keys, c.clock);
    // A failure here ends the loop, since the fields of an unfinished dialogue are not worth
    // comparing.
    ASSERT_EQ(select_report_period(), 0);
    const Selection& s = report_selection();
    EXPECT_EQ(s.location, c.location);
    EXPECT_EQ(s.period_type, c.period_type);
    EXPECT_EQ(s.month, c.month);
    EXPECT_EQ(s.quarter, c.quarter);
    EXPECT_EQ(s.year, c.year);
    EXPECT_EQ(s.detail, c.detail);
    EXPECT_EQ(s.start_date, c.start) << format_date(s.start_date);
    EXPECT_EQ(s.end_date, c.end) << format_date(s.end_date);
  }
}

// Each script answers the earlier prompts validly, so that F3 arrives at exactly the prompt named
// beside it.
TEST_F(SelectionTest, QuitAtEveryPromptAbandons) {
  const char* scripts[] = {
      "<F3>",                                  // location
      "1<Enter><F3>",                          // period type
      "1<Enter>M<F3>",                         // month
      "1<Enter>M5<Enter><F3>",                 // month's year
      "1<Enter>Q<F3>",                         // quarter
      "1<Enter>Q2<Enter><F3>",                 // quarter's year
      "1<Enter>Y<F3>",                         // year
      "1<Enter>R<F3>",                         // range start
      "1<Enter>R010196<Enter><F3>",            // range end
      "1<Enter>Y96<Enter><F3>",                // detail question
  };
  for (const char* keys : scripts) {
    SCOPED_TRACE(keys);
    ScriptedConsole console(keys);
    EXPECT_EQ(select_report_period(), 1);
  }
}

TEST_F(SelectionTest, PromptsAndEchoes) {
  {
    ScriptedConsole console("<Enter>M2<Enter>96<Enter>s");
    ASSERT_EQ(select_report_period(), 0);
    EXPECT_TRUE(console.saw("  (Valid entries are 1 through 3 or ENTER for All)"));
    EXPECT_TRUE(console.saw("Enter the location number: ALL"));
    EXPECT_TRUE(console.saw("    (Valid entries are M,Q,Y,R for Month, Quarter, Year or Range)"));
    EXPECT_TRUE(console.saw("  Enter the time period for which you want the report: M"));
    EXPECT_TRUE(console.saw("Period=Month   Selection = February, '96"));
    EXPECT_TRUE(console.saw("      (Valid entries are the last two digits of the year)"));
    // The final D is the default shown with the question; this script answers it with s.
    EXPECT_TRUE(console.saw("Include Sales Detail or Summary Only? (D/S) D"));
  }
  {
    ScriptedConsole console("2<Enter>Y95<Enter><Enter>");
    ASSERT_EQ(select_report_period(), 0);
    EXPECT_TRUE(console.saw("Period=Year   Selection = 1995"));
  }
  {
    ScriptedConsole console("2<Enter>R010196<Enter>033196<Enter><Enter>");
    ASSERT_EQ(select_report_period(), 0);
    EXPECT_TRUE(console.saw("   Enter the ending date: "));
    EXPECT_TRUE(console.saw("Start: 01/01/96"));
    EXPECT_TRUE(console.saw("End = 03/31/96"));
  }
}

TEST_F(SelectionTest, ProgramWithoutDetailQuestionAlwaysPrintsDetail) {
  run_.reset();
  run_.emplace(vestrasales_profile());
  // The script ends with the year, so it holds no key for a detail question.
  ScriptedConsole console("1<Enter>M7<Enter>96<Enter>");
  ASSERT_EQ(select_report_period(), 0);
  EXPECT_EQ(report_selection().detail, 1);
  EXPECT_FALSE(console.saw("Include Sales Detail"));
}

TEST_F(SelectionTest, TitleNamesOfThePeriod) {
  Selection s;
  s.period_type = kPeriodMonth;
  s.month = 9;
  EXPECT_EQ(period_title_name(s), "Month of September");
  // The month is still 9 here: the title must follow period_type and ignore fields of other period
  // types.
  s.period_type = kPeriodQuarter;
  s.quarter = 2;
  EXPECT_EQ(period_title_name(s), "Second Quarter");
  s.period_type = kPeriodYear;
  EXPECT_EQ(period_title_name(s), "Year");
}

}  // namespace
}  // namespace zt
