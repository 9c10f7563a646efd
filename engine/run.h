// The run sequence shared by the six summary report programs: start-up,
// definition files, data files, company information, the questions, the
// abort point, printer selection, the body and the close-down.
#pragma once

namespace zt {

struct ReportProfile;

// State of the run, read by the report bodies.
struct RunState {
  bool trace = false;    // started with exactly one argument
  bool ar_scan = false;  // the operator asked for the A/R transactions
};

const RunState& run_state();
// Tests set the state directly.
RunState& mutable_run_state();

// Runs the report with the profile and returns the exit status (0 or 1).
// It starts the console itself (console_start); the program's entry point
// passes the status to program_exit.
int run_summary_report(const ReportProfile& profile, int argc, char** argv);

// Test aid: the console was started by the test (console_start_with_keys),
// so the run sequence does not start it again.
void set_console_started_for_testing(bool started);

}  // namespace zt
