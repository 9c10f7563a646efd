// The report body of the preneed service income summary report
// (pnservice): the preneed contracts of the period with their service
// income in the 12 columns of "SRVCE.DAT" (packaged funerals, services of
// staff, preparation, use of facilities, motor equipment and the total).
#pragma once

#include "engine/profile.h"

namespace zt {

// The column that enters the location totals and the base of the
// proportions.
inline constexpr int kServiceTotal = 11;

// Fills the 12 column amounts of the contract whose header and detail are
// loaded: service lines, merchandise lines (their sale) and cash advance
// lines add their amounts to the columns their accounts map to; credit
// lines subtract theirs, but only when the location counts credits as
// allowances or the account lies from 4900 to 4999.  Every used line feeds
// the sales profile, a credit with its amount as stored.
void fill_service_amounts(double* amounts);

// The record scan of pnservice.  Returns a ScanResult.
[[nodiscard]] int run_preneed_service_body(bool trace);

// The pnservice profile with its body hook.
const ReportProfile& pnservice_report_profile();

}  // namespace zt
