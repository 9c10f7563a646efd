// The body of the Vestra at-need sales summary report: eighteen columns
// headed by the firm's general-ledger accounts, with the cost of a
// merchandise line beside its sale and the case's sales taxes in Tax and
// Sales Total.
#pragma once

#include "atneed/atneed_body.h"
#include "engine/profile.h"

namespace zt {

// The vestrasales profile with its body hooks.
const ReportProfile& vestrasales_report_profile();

// The parts of the body (also used by the tests).
void vestrasales_case_amounts(WorkRecord* work);
int vestrasales_print_ar_transaction(const uint8_t* sort_rec);
const AtneedBody& vestrasales_body();

}  // namespace zt
