// The date and time the programs see: the system clock, or under the test
// interface (ZTCLOCK="YYYY-MM-DD HH:MM") a fixed clock that stands still
// until it is moved forward.
#pragma once

#include <string_view>

namespace zt {

struct DateTime {
  int year, month, day;       // full year, 1-12, 1-31
  int hour, minute, second;   // 0-23, 0-59, 0-59
  int hundredths;             // 0-99
  int weekday;                // 0 = Sunday
};

// The current date and time (fixed when set, else the system's).
DateTime current_time();
// The system's local date and time, even while the clock is fixed.
DateTime system_time();

// True while the clock is fixed.
bool clock_is_fixed();
// Moves the fixed clock forward by `seconds` (across midnight too).  Only
// while the clock is fixed.
void advance_fixed_clock(double seconds);

// Fixes the clock at "YYYY-MM-DD HH:MM" (seconds 0).  False, and the clock
// unchanged, for a text of another form or a date outside 1800-9999.
bool set_fixed_clock(std::string_view text);
// Back to the system clock.
void use_real_clock();

}  // namespace zt
