// The operator's choice of location and period for one summary report run,
// asked on the message rows 22 to 24.
#pragma once

#include <cstdint>
#include <string>

#include "util/dates.h"  // PackedDate

namespace zt {

enum PeriodType : int16_t {
  kPeriodMonth = 0,
  kPeriodQuarter = 1,
  kPeriodYear = 2,
  kPeriodRange = 3,
};

// Filled once by select_report_period, read-only afterwards.  Fields that
// do not belong to the chosen period type stay 0.
struct Selection {
  int16_t period_type = 0;
  int16_t month = 0;      // 1-12 for a month period
  int16_t quarter = 0;    // 1-4 for a quarter period
  int16_t year = 0;       // 0-99, the two digits typed
  int16_t location = 0;   // 0 = all locations, else the location number
  int16_t detail = 0;     // 1 = a detail line per sale, 0 = totals only
  PackedDate start_date = 0;  // first day of the period, inclusive
  PackedDate end_date = 0;    // last day of the period, inclusive
};

// The run's selection record (engine/report_run.h).
Selection& report_selection();

// Runs the dialogue and fills report_selection().  Returns 0 when the
// record is complete, 1 when the operator pressed QUIT at a prompt.  The
// detail question is asked when the active profile says so; otherwise
// detail is 1.  Needs location_count (read_company_info).
[[nodiscard]] int select_report_period();

// Full year of a month, quarter or year period (from start_date).
int selection_full_year(const Selection& sel);

// Period name of the title: "Month of January" ... "Fourth Quarter", "Year".
std::string period_title_name(const Selection& sel);

}  // namespace zt
