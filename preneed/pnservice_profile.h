// The pnservice program's profile constants (files, texts, page geometry,
// columns and head lines) and its framework style.  The body adds its hooks (pnservice_body.h).
#pragma once

#include "console/program_style.h"
#include "engine/profile.h"

namespace zt {

extern const ProgramStyle kStylePnservice;

// The base profile of pnservice: its constants, without the body's hooks.
const ReportProfile& pnservice_profile();

}  // namespace zt
