// The vestrasales program's profile constants (files, texts, page geometry,
// columns and head lines) and its framework style.  The body adds its hooks (vestrasales_body.h).
#pragma once

#include "console/program_style.h"
#include "engine/profile.h"

namespace zt {

extern const ProgramStyle kStyleVestrasales;

// The base profile of vestrasales: its constants, without the body's hooks.
const ReportProfile& vestrasales_profile();

}  // namespace zt
