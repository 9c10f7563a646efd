// One run of a summary report: everything the engine keeps from start-up
// to the end of the report (the profile, the definition lists, the
// operator's selection, the groups and their totals, the page state and
// the run's flags), in one object the run sequence owns.
//
// The engine's routines and the report bodies work on the run in progress
// (current_run); the free functions of page.h, groups.h, definitions.h,
// statistics.h and selection.h are its front doors.  A run begins fresh:
// nothing of an earlier run survives it.  Working outside a run is a
// programming error (assert).
#pragma once

#include "engine/definitions.h"
#include "engine/groups.h"
#include "engine/page.h"
#include "engine/profile.h"
#include "engine/report_csv.h"
#include "engine/run.h"
#include "engine/selection.h"

namespace zt {

class ReportRun {
 public:
  // Makes this run the run in progress until it goes away.  Runs nest (a
  // test may start one inside another); the inner one must end first.
  explicit ReportRun(const ReportProfile& profile);
  ~ReportRun();
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;

  const ReportProfile& profile() const { return profile_; }

  Definitions definitions;  // column and histogram definition lists
  Selection selection;      // filled once by select_report_period
  GroupState groups;        // groups, call counters, totals
  PageState page;           // line and page counters
  RunState flags;           // trace, A/R question
  // The CSV rows (ZTCSV), from printer selection to the end of the report;
  // an export the run never finished goes with it, leaving the previous
  // file.
  std::unique_ptr<ReportCsv> csv;

 private:
  const ReportProfile& profile_;
  ReportRun* outer_;
};

// The run in progress.
ReportRun& current_run();
// True while a run is in progress.
bool run_in_progress();

}  // namespace zt
