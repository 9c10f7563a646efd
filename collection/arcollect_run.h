// The run sequence of the accounts receivable collection report: start-up,
// the counselor and location dialogue, the abort point, printer selection,
// the sort file, the gathering and printing passes and the close-down.
#pragma once

#include "console/program_style.h"

namespace zt {

// The version text of the report, shown on row 0.
inline constexpr const char* kArcollectVersion = "6.2";

// Runs the report and returns the exit status: 0 after a report (also an
// empty one), 1 after a start-up failure, QUIT in the dialogue, an
// abandoned printer selection or an aborted printing.  Starts the console
// itself unless a test did (engine/start_up.h); the entry point passes the
// status to program_exit.
[[nodiscard]] int run_arcollect();

// The report's framework style.
extern const ProgramStyle kStyleArcollect;

}  // namespace zt
