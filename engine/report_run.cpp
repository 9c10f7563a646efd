/*
 * Keeps the pointer to the run in progress: a new run saves the pointer it finds and puts it back
 * when destroyed, so nested runs behave as a stack.
 */
#include "engine/report_run.h"

#include <cassert>

namespace zt {

namespace {

ReportRun* g_current = nullptr;

}  // namespace

ReportRun::ReportRun(const ReportProfile& profile) : profile_(profile), outer_(g_current) {
  // The groups and the detail lines hold kMaxColumns amounts.
  assert(profile.column_count() <= kMaxColumns);
  g_current = this;
}

ReportRun::~ReportRun() {
  // Ending an outer run first would leave the pointer on a destroyed run.
  assert(g_current == this);
  g_current = outer_;
}

ReportRun& current_run() {
  assert(g_current != nullptr);
  return *g_current;
}

bool run_in_progress() { return g_current != nullptr; }

const ReportProfile& active_profile() { return current_run().profile(); }
Selection& report_selection() { return current_run().selection; }
const RunState& run_state() { return current_run().flags; }

}  // namespace zt
