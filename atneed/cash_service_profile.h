// The profile constants (files, texts, page geometry, columns and head
// lines) and the framework styles of cashadv and srvincome, the two
// programs of the one cash-service body; the body adds its hooks
// (cash_service_body.h).
#pragma once

#include "console/program_style.h"
#include "engine/profile.h"

namespace zt {

extern const ProgramStyle kStyleCashadv;
extern const ProgramStyle kStyleSrvincome;

// The base profiles of cashadv and srvincome: their constants, without the
// body's hooks.
const ReportProfile& cashadv_profile();
const ReportProfile& srvincome_profile();

}  // namespace zt
