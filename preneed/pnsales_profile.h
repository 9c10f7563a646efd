// The pnsales program's profile constants (files, texts, page geometry,
// columns and head lines) and its framework style.  The body adds its hooks (pnsales_body.h).
#pragma once

#include "console/program_style.h"
#include "engine/profile.h"

namespace zt {

extern const ProgramStyle kStylePnsales;

// The base profile of pnsales: its constants, without the body's hooks.
const ReportProfile& pnsales_profile();

}  // namespace zt
