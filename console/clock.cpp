/*
 * Keeps the text of the on-screen clock and waits out delays. init_clock prepares the text without
 * drawing it and sets last_minute to -1, so the first update_clock draws whatever the minute is;
 * later calls draw only when the minute differs.
 */
#include "console/clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "console/backend.h"
#include "console/screen.h"

namespace zt {

namespace {

constexpr int kSecondsPerDay = 86400;

struct ClockState {
  int last_minute = -1;    // minute of the last drawn clock; -1: none yet
  std::string text = std::string(15, ' ');
};

ClockState& clock_state() {
  static ClockState s;
  return s;
}

std::string build_clock_text(const DateTime& t) {
  // Hours 0 and 12 both show as 12: 00:05 gives "12:05a" and 13:05 gives " 1:05p".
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
  // Written as a negation so that NaN returns at once, as zero and negative waits do.
  if (!(wait > 0)) return;
  if (clock_is_fixed()) {
    advance_fixed_clock(wait);
    return;
  }
  flush_screen();
  DateTime start_t = system_time();
  double start = seconds_of_day(start_t);
  for (;;) {
    DateTime now_t = system_time();
    double now = seconds_of_day(now_t);
    // Seconds restart at midnight: from 86399 to 1, adding 86400 makes 86401, so 2 seconds have
    // passed.
    if (now_t.weekday != start_t.weekday) now += kSecondsPerDay;
    double left = start + wait - now;
    if (left < 0) return;
    // Sleeps at most 0.05 s at a time and recomputes what is left, so a sleep cut short by a
    // signal does no harm.
    double slice = std::fmin(left + 0.005, 0.05);
    struct timespec ts{0, static_cast<long>(slice * 1e9)};
    nanosleep(&ts, nullptr);
  }
}

}  // namespace zt
