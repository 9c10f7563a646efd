// The clock on row 0, delays, and the date and time the programs see.
// Under the test interface (ZTCLOCK="YYYY-MM-DD HH:MM") the clock stands
// still, except that a delay moves it forward instead of sleeping.
#pragma once

#include <string>
#include <string_view>

namespace zt {

struct DateTime {
  int year, month, day;       // full year, 1-12, 1-31
  int hour, minute, second;   // 0-23, 0-59, 0-59
  int hundredths;             // 0-99
  int weekday;                // 0 = Sunday
};

// The current date and time (real or scripted).
DateTime current_time();

// Fills the clock text from the current date and time; once at start-up.
void init_clock();
// Redraws the clock at (0, 64) when the minute has changed.
void update_clock();
// The 15-character clock text, e.g. "06/15/95 10:05a".
const std::string& clock_text();
// Returns after at least that many seconds (across midnight too).  With
// the fixed clock it moves the clock forward instead of waiting.
void delay(double seconds);

// ---- Test interface -----------------------------------------------------
// Fixes the clock at "YYYY-MM-DD HH:MM" (seconds 0).  False, and the clock
// unchanged, for a text of another form or a date outside 1800-9999.
bool set_fixed_clock(std::string_view text);
// Back to the system clock.
void use_real_clock();

}  // namespace zt
