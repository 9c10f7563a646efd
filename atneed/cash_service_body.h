// The body shared by the cash advance and the service income summary
// reports: twelve columns of line amounts (a merchandise line gives its
// sale only), column 11 the total as the definition file makes it, no
// case taxes; case lines and A/R lines only in detail mode.
#pragma once

#include "atneed/atneed_body.h"
#include "engine/profile.h"

namespace zt {

// The cashadv and srvincome profiles with their body hooks.
const ReportProfile& cashadv_report_profile();
const ReportProfile& srvincome_report_profile();

// The parts of the body (also used by the tests).
void cash_service_case_amounts(WorkRecord* work);
int cash_service_print_ar_transaction(const uint8_t* sort_rec);
const AtneedBody& cash_service_body();

}  // namespace zt
