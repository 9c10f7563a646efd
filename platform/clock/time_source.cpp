#include "platform/clock/time_source.h"

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace zt {

namespace {

constexpr int kSecondsPerDay = 86400;

// The fixed clock: a calendar day (days since 1 January 1970, negative
// before) and the seconds into it.  Calendar arithmetic is the C library's
// proleptic Gregorian calendar in UTC, so no time zone or daylight saving
// rule moves a scripted date.
struct FixedClock {
  bool fixed = false;
  int64_t day = 0;
  double seconds = 0;
};

FixedClock& fixed_clock() {
  static FixedClock c;
  return c;
}

// Year, month, day and weekday of a calendar day; false when the C library
// cannot represent it.
bool civil_of_day(int64_t day, struct tm* out) {
  time_t t = static_cast<time_t>(day * kSecondsPerDay);
  return gmtime_r(&t, out) != nullptr;
}

DateTime fixed_time() {
  const FixedClock& c = fixed_clock();
  DateTime t{};
  struct tm tm{};
  bool ok = civil_of_day(c.day, &tm);
  assert(ok);
  (void)ok;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.weekday = tm.tm_wday;
  long long centis = static_cast<long long>(c.seconds * 100.0);
  t.hundredths = static_cast<int>(centis % 100);
  long long secs = centis / 100;
  t.hour = static_cast<int>(secs / 3600);
  t.minute = static_cast<int>(secs / 60 % 60);
  t.second = static_cast<int>(secs % 60);
  return t;
}

}  // namespace

DateTime system_time() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  localtime_r(&ts.tv_sec, &tm);
  DateTime t{};
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  t.weekday = tm.tm_wday;
  return t;
}

DateTime current_time() { return fixed_clock().fixed ? fixed_time() : system_time(); }

bool clock_is_fixed() { return fixed_clock().fixed; }

void advance_fixed_clock(double seconds) {
  FixedClock& c = fixed_clock();
  assert(c.fixed);
  c.seconds += seconds;
  while (c.seconds >= kSecondsPerDay) {
    c.seconds -= kSecondsPerDay;
    ++c.day;
  }
}

bool set_fixed_clock(std::string_view text) {
  int y, mo, d, h, mi;
  char extra;
  std::string s(text);
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d%c", &y, &mo, &d, &h, &mi, &extra) != 5)
    return false;
  if (y < 1800 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 ||
      mi < 0 || mi > 59)
    return false;
  struct tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  time_t t = timegm(&tm);
  // timegm carries a day past the month's end into the next month; such a
  // date is refused.
  if (tm.tm_mday != d || tm.tm_mon != mo - 1) return false;
  FixedClock& c = fixed_clock();
  c.fixed = true;
  c.day = static_cast<int64_t>(t) / kSecondsPerDay;
  c.seconds = h * 3600.0 + mi * 60.0;
  return true;
}

void use_real_clock() { fixed_clock().fixed = false; }

}  // namespace zt
