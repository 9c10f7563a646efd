// The run sequence shared by the six summary report programs: start-up,
// definition files, data files, company information, the questions, the
// abort point, printer selection, the body and the close-down.
#pragma once

#include <string>

namespace zt {

class ReportRun;
struct ReportProfile;

// The flags of a run, read by the report bodies.
struct RunState {
  bool trace = false;    // started with exactly one argument
  bool ar_scan = false;  // the operator asked for the A/R transactions
  std::string incomplete;  // why the report misses records; empty when whole
};

// The flags of the run in progress (engine/report_run.h).
const RunState& run_state();

// Records that the report misses records it should hold (a scan ended on an
// error the operator has seen).  The report is still finished with what it
// has; its last line then says "*** REPORT INCOMPLETE: <why> ***" and the
// program ends with exit status 1.  The first reason given is the one
// printed.
void mark_report_incomplete(const std::string& why);

// Runs the report with the profile in a run of its own (engine/report_run.h)
// and returns the exit status (0 or 1).
// It starts the console itself (console_start); the program's entry point
// passes the status to program_exit.
[[nodiscard]] int run_summary_report(const ReportProfile& profile, int argc, char** argv);
// The same sequence in a run the caller made (and may look into after).
[[nodiscard]] int run_report(ReportRun& run, int argc, char** argv);

}  // namespace zt
