// The clock on row 0 and delays, on the time source of
// platform/clock/time_source.h.  Under the test interface (ZTCLOCK) the
// clock stands still, except that a delay moves it forward instead of
// sleeping.
#pragma once

#include <string>

#include "platform/clock/time_source.h"

namespace zt {

// Fills the clock text from the current date and time; once at start-up.
void init_clock();
// Redraws the clock at (0, 64) when the minute has changed.
void update_clock();
// The 15-character clock text, e.g. "06/15/95 10:05a".
const std::string& clock_text();
// Returns after at least that many seconds (across midnight too).  With
// the fixed clock it moves the clock forward instead of waiting.
void delay(double seconds);

}  // namespace zt
