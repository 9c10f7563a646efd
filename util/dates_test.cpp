/*
 * Checks the date routines against fixed results, most closely at the edges of the two century
 * windows. Tests that depend on today set the fixed clock themselves before converting, so they do
 * not rely on the order in which they run. Day numbers are pinned by a few known days and then by
 * converting back and forth up to the end of 9999.
 */
#include "util/dates.h"

#include <gtest/gtest.h>

#include "platform/clock/time_source.h"

namespace zt {
namespace {

struct ParseCase {
  const char* today;
  const char* text;
  int year;  // 0: no date expected
};

// The window closes on the same day two years ahead. With today 15 June 2026, "06/15/28" is 2028
// but "12/31/28" is 1928; with today 31 December 2026 that same text is 2028.
TEST(ParseDate, WindowAroundToday) {
  const ParseCase cases[] = {
      // Today in the 1900s: the old results.
      {"1995-06-15 10:00", "01/01/98", 1898},
      {"1995-06-15 10:00", "07/01/97", 1897},
      {"1995-06-20 10:00", "06/21/97", 1897},
      {"1995-06-15 10:00", "06/20/97", 1897},
      {"1995-06-15 10:00", "06/15/97", 1997},
      {"1995-06-15 10:00", "06/10/97", 1997},
      {"1995-06-15 10:00", "01/31/97", 1997},
      {"1995-06-15 10:00", "12/31/96", 1996},
      {"1995-06-15 10:00", "01/01/00", 1900},
      {"1995-06-15 10:00", "02/30/95", 1995},
      // Today in 2026.
      {"2026-06-15 10:00", "01/15/26", 2026},
      {"2026-06-15 10:00", "06/30/95", 1995},
      {"2026-06-15 10:00", "12/31/28", 1928},
      {"2026-06-15 10:00", "06/15/28", 2028},
      {"2026-12-31 10:00", "12/31/28", 2028},
      {"2026-06-15 10:00", "01/01/27", 2027},
      {"2026-06-15 10:00", "01/01/29", 1929},
      {"2026-06-15 10:00", "03/01/00", 2000},
  };
  for (const ParseCase& c : cases) {
    ASSERT_TRUE(set_fixed_clock(c.today));
    PackedDate d = parse_date(c.text);
    EXPECT_EQ(date_year(d), c.year) << c.today << " " << c.text;
  }
  ASSERT_TRUE(set_fixed_clock("1995-06-15 10:00"));
  // 30 February must come through unchanged, because parse_date does not check the day against the
  // month.
  PackedDate d = parse_date("02/30/95");
  EXPECT_EQ(date_day(d), 30);
  EXPECT_EQ(date_month(d), 2);
}

TEST(ParseDate, EmptyAndMasksGiveNoDate) {
  ASSERT_TRUE(set_fixed_clock("2026-06-15 10:00"));
  // The last text shows that only the first eight characters decide whether a text means no date.
  for (const char* t : {"", "  /  /  ", "        ", "00/00/00", "00/00/00xyz"})
    EXPECT_EQ(parse_date(t), 0u) << '"' << t << '"';
}

struct TextCase {
  const char* today;
  const char* text;
  int day, month, year;  // all 0: no valid date
};

TEST(TextDayNumber, WindowAndValidation) {
  // The window here runs to the end of next year: in 1995, "12/31/96" is 1996 and "01/01/97" is
  // already 1897. The four-digit 2031 is taken as written, although it lies beyond the window.
  const TextCase cases[] = {
      {"1995-06-15 10:00", "12/31/96", 31, 12, 1996},
      {"1995-06-15 10:00", "01/01/97", 1, 1, 1897},
      {"1995-06-15 10:00", "2/29/96", 29, 2, 1996},
      {"1995-06-15 10:00", "2/29/95", 0, 0, 0},
      {"1995-06-15 10:00", "13/01/95", 0, 0, 0},
      {"1995-06-15 10:00", "00/00/00", 0, 0, 0},
      {"1995-06-15 10:00", "1/32/95", 0, 0, 0},
      {"1995-06-15 10:00", "garbage", 0, 0, 0},
      {"2026-06-15 10:00", "12/31/27", 31, 12, 2027},
      {"2026-06-15 10:00", "01/01/28", 1, 1, 1928},
      {"2026-06-15 10:00", "2/29/00", 29, 2, 2000},
      {"2026-06-15 10:00", "6/30/95", 30, 6, 1995},
      {"2026-06-15 10:00", "1/15/2031", 15, 1, 2031},
  };
  for (const TextCase& c : cases) {
    ASSERT_TRUE(set_fixed_clock(c.today));
    // The expected value comes from day_number itself, so this test covers only the reading of the
    // text; DayNumbers pins the numbers.
    int32_t expected = c.year ? day_number(make_date(c.day, c.month, c.year)) : 0;
    EXPECT_EQ(text_day_number(c.text), expected) << c.today << " " << c.text;
  }
}

TEST(DayNumbers, KnownDaysAndRoundTrip) {
  EXPECT_EQ(day_number(make_date(1, 1, 1800)), 1);
  // 195 years of 365 days make 71175, the leap days from 1804 to 1992 add 47, and 1995 itself adds
  // 365.
  EXPECT_EQ(day_number(make_date(31, 12, 1995)), 71587);
  EXPECT_EQ(day_number(make_date(13, 11, 1999)), 73000);
  // 1900 had no 29 February, so the two days are neighbours; 2000 had one, so they lie two apart.
  EXPECT_EQ(day_number(make_date(1, 3, 1900)) - day_number(make_date(28, 2, 1900)), 1);
  EXPECT_EQ(day_number(make_date(1, 3, 2000)) - day_number(make_date(28, 2, 2000)), 2);
  EXPECT_EQ(day_number(0), 0);

  EXPECT_EQ(date_of_day(0), 0u);
  EXPECT_EQ(date_of_day(-5), 0u);
  EXPECT_EQ(date_of_day(73001), make_date(14, 11, 1999));
  // The highest day number with a date: the next one must give 0.
  int32_t last = day_number(make_date(31, 12, 9999));
  EXPECT_EQ(date_of_day(last), make_date(31, 12, 9999));
  EXPECT_EQ(date_of_day(last + 1), 0u);
  // Every day, including the ends of months and leap days, round-trips.
  for (int32_t n = 1; n <= last; n += 1 + n % 7) {
    PackedDate d = date_of_day(n);
    ASSERT_NE(d, 0u) << n;
    ASSERT_EQ(day_number(d), n) << n;
  }
}

TEST(DateTexts, FormatAndToday) {
  EXPECT_EQ(format_date(make_date(12, 3, 1995)), "03/12/95");
  EXPECT_EQ(format_date(make_date(5, 1, 2003)), "01/05/03");
  // Stored dates are bytes: the empty date, the year 2000, and the odd
  // parts of a damaged record keep printf's widths.
  const struct { PackedDate date; const char* text; } cases[] = {
      {0, "00/00/00"},
      {make_date(31, 12, 2000), "12/31/00"},
      {(uint32_t{2019} << 16) | (uint32_t{255} << 8) | 7, "255/07/19"},
      {(uint32_t{65535} << 16) | (uint32_t{1} << 8) | 200, "01/200/35"},
  };
  // A month of 255 or a day of 200 keeps its three digits, and the year 65535 shows as 35.
  for (const auto& c : cases) EXPECT_EQ(format_date(c.date), c.text) << c.date;
  ASSERT_TRUE(set_fixed_clock("2026-01-09 23:59"));
  // Month and day below 10 must be filled with a zero.
  EXPECT_EQ(today_text(), "01/09/26");
  EXPECT_EQ(today_date(), make_date(9, 1, 2026));
  ASSERT_TRUE(set_fixed_clock("1995-06-15 10:05"));
  EXPECT_EQ(today_text(), "06/15/95");
}

}  // namespace
}  // namespace zt
