/*
 * Converts between packed dates, day numbers and date texts, with 0 standing for no date
 * throughout. day_number and date_of_day are inverses for valid dates and both rest on
 * days_before_year. parse_date and text_day_number share latest_year_ending_in but differ in
 * window and strictness: the first accepts impossible days, the second returns 0 for them. Nothing
 * is kept between calls; the clock is read each time today matters.
 */
#include "util/dates.h"

#include <cstdio>
#include <string>

#include "platform/clock/time_source.h"

namespace zt {

namespace {

constexpr int kFirstYear = 1800;
constexpr int kLastYear = 9999;

// Leap years from year 1 to `year` inclusive.
int64_t leaps_through(int64_t year) { return year / 4 - year / 100 + year / 400; }

// Days of the years from 1800 to the year before `year`.
int64_t days_before_year(int year) {
  if (year <= kFirstYear) return 0;
  // For 1805 this gives 365 * 5 plus the one leap day of 1804, 1826 days. 1800 itself was no leap
  // year.
  return 365LL * (year - kFirstYear) + leaps_through(year - 1) - leaps_through(kFirstYear - 1);
}

int32_t last_day_number() { return day_number(make_date(31, 12, kLastYear)); }

// The latest year ending in the two digits `yy` that is not after `limit`.
int latest_year_ending_in(int yy, int limit) {
  // With limit 2028, 95 goes back 33 years to 1995 and 28 goes back 0 to 2028 itself. Adding 100
  // keeps the remainder from being negative.
  int back = ((limit - yy) % 100 + 100) % 100;
  return limit - back;
}

}  // namespace

PackedDate make_date(int day, int month, int year) {
  // The masks keep one part from spilling into the next: a day of 300 is stored as 44.
  return static_cast<PackedDate>(day & 0xFF) | (static_cast<PackedDate>(month & 0xFF) << 8) |
         (static_cast<PackedDate>(year & 0xFFFF) << 16);
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int month, int year) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

std::string format_date(PackedDate date) {
  const int month = date_month(date), day = date_day(date), yy = date_year(date) % 100;
  // Written digit by digit when every part has two digits (a report prints
  // thousands of dates); a damaged date's odd parts as printf writes them.
  auto two_digits = [](int v) { return v >= 0 && v <= 99; };
  if (two_digits(month) && two_digits(day) && two_digits(yy)) {
    const char text[8] = {static_cast<char>('0' + month / 10), static_cast<char>('0' + month % 10), '/',
                          static_cast<char>('0' + day / 10),   static_cast<char>('0' + day % 10),   '/',
                          static_cast<char>('0' + yy / 10),    static_cast<char>('0' + yy % 10)};
    return std::string(text, sizeof text);
  }
  char buf[16];
  // Day and month are at most 255 each, so the longest text has ten characters and fits the
  // buffer.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", month, day, yy);
  return buf;
}

PackedDate parse_date(std::string_view text) {
  if (text.empty()) return 0;
  // The parts are read at fixed positions, so the text must have exactly eight characters.
  // "01/01/9" is filled up to "01/01/90"; anything after the eighth character is ignored.
  std::string t(text.substr(0, 8));
  while (t.size() < 8) t.push_back('0');
  if (t == "  /  /  " || t == "        " || t == "00/00/00") return 0;
  auto two = [&t](int pos) { return (t[pos] - '0') * 10 + (t[pos + 1] - '0'); };
  int month = two(0), day = two(3), yy = two(6);

  DateTime now = current_time();
  int year;
  if (yy >= 0 && yy <= 99) {
    // Not after the same day two years from today.
    int limit = now.year + 2;
    year = latest_year_ending_in(yy, limit);
    // On 15 June 1995 the limit is 1997: "06/15/97" stays 1997, while "06/20/97" lies past the day
    // and becomes 1897.
    if (year == limit && (month > now.month || (month == now.month && day > now.day)))
      year -= 100;
  } else {
    year = 1900 + yy;  // not two digits: no window applies
  }
  return make_date(day, month, year);
}

int32_t day_number(PackedDate date) {
  if (date == 0) return 0;
  int year = date_year(date), month = date_month(date);
  int64_t n = days_before_year(year);
  for (int m = 1; m < month && m <= 12; ++m) n += days_in_month(m, year);
  // The day is added unchecked, so 30 February 1995 gets the number of 2 March 1995.
  n += date_day(date);
  return static_cast<int32_t>(n);
}

PackedDate date_of_day(int32_t day) {
  if (day <= 0 || day > last_day_number()) return 0;
  // Estimate the year, then correct it.
  int year = kFirstYear + static_cast<int>((day - 1) / 365.2425);
  while (year > kFirstYear && days_before_year(year) >= day) --year;
  while (days_before_year(year + 1) < day) ++year;
  // The day within the year, from 1. Day 73000 leaves 317 in 1999; taking off the 304 days of
  // January to October gives 13 November.
  int rest = static_cast<int>(day - days_before_year(year));
  int month = 1;
  while (rest > days_in_month(month, year)) {
    rest -= days_in_month(month, year);
    ++month;
  }
  return make_date(rest, month, year);
}

int32_t text_day_number(std::string_view text) {
  // sscanf needs a terminating zero, which a string_view does not promise.
  std::string t(text);
  int month, day, year;
  if (std::sscanf(t.c_str(), "%d/%d/%d", &month, &day, &year) != 3) return 0;
  if (month < 1 || month > 12) return 0;
  if (year >= 0 && year <= 99) {
    // The window ends with the whole of next year; unlike parse_date, month and day play no part
    // in it.
    year = latest_year_ending_in(year, current_time().year + 1);
  } else if (year < kFirstYear || year > kLastYear) {
    return 0;
  }
  if (day < 1 || day > days_in_month(month, year)) return 0;
  return day_number(make_date(day, month, year));
}

std::string today_text() {
  DateTime now = current_time();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", now.month, now.day, now.year % 100);
  return buf;
}

PackedDate today_date() {
  DateTime now = current_time();
  return make_date(now.day, now.month, now.year);
}

}  // namespace zt
