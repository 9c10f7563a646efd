// The pnmerch program's profile constants (files, texts, page geometry,
// columns and head lines) and its framework style.  The body adds its hooks (pnmerch_body.h).
#pragma once

#include "console/program_style.h"
#include "engine/profile.h"

namespace zt {

extern const ProgramStyle kStylePnmerch;

// The base profile of pnmerch: its constants, without the body's hooks.
const ReportProfile& pnmerch_profile();

}  // namespace zt
