#include "console/clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "console/backend.h"
#include "console/screen.h"
#include "util/dates.h"

namespace zt {

namespace {

constexpr int kSecondsPerDay = 86400;

struct ClockState {
  bool fixed = false;
  int32_t day = 0;         // day number of the fixed clock
  double seconds = 0;      // seconds into that day
  int last_minute = -1;    // minute of the last drawn clock; -1: none yet
  std::string text = std::string(15, ' ');
};

ClockState& clock_state() {
  static ClockState s;
  return s;
}

int weekday_of(int32_t day) { return static_cast<int>((day - 1 + 3) % 7); }  // 1 Jan 1800: Wed

DateTime fixed_time() {
  const ClockState& s = clock_state();
  DateTime t{};
  PackedDate d = date_of_day(s.day);
  t.year = date_year(d);
  t.month = date_month(d);
  t.day = date_day(d);
  long long centis = static_cast<long long>(s.seconds * 100.0);
  t.hundredths = static_cast<int>(centis % 100);
  long long secs = centis / 100;
  t.hour = static_cast<int>(secs / 3600);
  t.minute = static_cast<int>(secs / 60 % 60);
  t.second = static_cast<int>(secs % 60);
  t.weekday = weekday_of(s.day);
  return t;
}

DateTime real_time() {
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

std::string build_clock_text(const DateTime& t) {
  int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %2d:%02d%c", t.month % 100, t.day % 100,
                t.year % 100, hour12, t.minute % 100, t.hour < 12 ? 'a' : 'p');
  return buf;
}

double seconds_of_day(const DateTime& t) {
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
}

}  // namespace

DateTime current_time() { return clock_state().fixed ? fixed_time() : real_time(); }

bool set_fixed_clock(std::string_view text) {
  int y, mo, d, h, mi;
  char extra;
  std::string s(text);
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d%c", &y, &mo, &d, &h, &mi, &extra) != 5)
    return false;
  if (y < 1800 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > days_in_month(mo, y) || h < 0 ||
      h > 23 || mi < 0 || mi > 59)
    return false;
  ClockState& c = clock_state();
  c.fixed = true;
  c.day = day_number(make_date(d, mo, y));
  c.seconds = h * 3600.0 + mi * 60.0;
  return true;
}

void use_real_clock() { clock_state().fixed = false; }

void init_clock() {
  clock_state().text = build_clock_text(current_time());
  clock_state().last_minute = -1;
}

void update_clock() {
  ClockState& c = clock_state();
  DateTime t = current_time();
  if (c.last_minute >= 0 && t.minute == c.last_minute) return;
  show_cursor(0);
  c.last_minute = t.minute;
  c.text = build_clock_text(t);
  push_cursor();
  put_text(0, 64, c.text, 15);
  pop_cursor();
  show_cursor(1);
}

const std::string& clock_text() { return clock_state().text; }

void delay(double seconds) {
  float wait = static_cast<float>(seconds);
  if (!(wait > 0)) return;
  ClockState& c = clock_state();
  if (c.fixed) {
    c.seconds += wait;
    while (c.seconds >= kSecondsPerDay) {
      c.seconds -= kSecondsPerDay;
      ++c.day;
    }
    return;
  }
  flush_screen();
  DateTime start_t = real_time();
  double start = seconds_of_day(start_t);
  for (;;) {
    DateTime now_t = real_time();
    double now = seconds_of_day(now_t);
    if (now_t.weekday != start_t.weekday) now += kSecondsPerDay;
    double left = start + wait - now;
    if (left < 0) return;
    double slice = std::fmin(left + 0.005, 0.05);
    struct timespec ts{0, static_cast<long>(slice * 1e9)};
    nanosleep(&ts, nullptr);
  }
}

}  // namespace zt
