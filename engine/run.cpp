#include "engine/run.h"

#include <cassert>
#include <cctype>
#include <cstring>

#include "console/answers.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/version.h"
#include "data/company.h"
#include "data/file_table.h"
#include "engine/definitions.h"
#include "engine/groups.h"
#include "engine/page.h"
#include "engine/profile.h"
#include "engine/report_run.h"
#include "engine/report_csv.h"
#include "engine/selection.h"
#include "engine/start_up.h"
#include "print/printer.h"
#include "util/status_words.h"
#include "util/text.h"

namespace zt {
namespace {

constexpr int kAttr = 1;
constexpr int kStatusEndOfFile = 9;

// The quiet and normal end: the program's own close-down (which removes the
// A/R sort file) or close_files.
void close_down(const ReportProfile& p) {
  if (p.close_down) p.close_down();
  else close_files();
}

void ask_ar_scan() {
  put_text(22, 1, "Do you want to scan prior AR records for sales information? (Y/N) ", kAttr);
  ask(Question::kArScan);
  int key = wait_key();
  current_run().flags.ar_scan = key > 0 && key < 0x100 && std::toupper(key) == 'Y';
}

// Step before the body: the ready message, or the A/R gathering.  Returns
// a GatherResult: anything but kGatherReady ends the run.
int prepare_body(const ReportProfile& p) {
  clear_line(23);
  if (!p.asks_ar_scan) {
    if (p.ready_message) put_text(23, 1, p.ready_message, kAttr);
    return kGatherReady;
  }
  if (!run_state().ar_scan) {
    put_text(23, 1, "Printing sales report without A/R record information.", kAttr);
    return kGatherReady;
  }
  put_text(23, 1, "Sorting A/R file now...", kAttr);
  if (p.gather_ar) {
    int gathered = p.gather_ar();
    if (gathered != kGatherReady) return gathered == kGatherStopped ? kGatherStopped : kGatherFailed;
  }
  put_text(23, 24, "finished sorting.", kAttr);
  clear_line(24);
  put_text(24, 1, "Document being printed, press any key to pause.", kAttr);
  return kGatherReady;
}

// The report's last line when it misses records, after a blank line (on a
// new page when the page is full).
void print_incomplete_line(const ReportProfile& p) {
  ++line_no();
  if (line_no() > p.last_body_line) print_page_header();
  print_at_text(line_no(), 0, (" *** REPORT INCOMPLETE: " + run_state().incomplete + " ***").c_str());
  csv_incomplete_row(run_state().incomplete);
  ++line_no();
}

// Printer selection, body and end of the report; the exit status.  A print
// abort leaves it by exception.
int print_report(const ReportProfile& p) {
  if (select_printer(kPrintKindReport) < 0) {
    close_files();
    return 1;
  }
  // Without an operator a CSV that cannot be written ends the run before
  // the report: from cron, a report without its CSV is not a success.
  if (!start_report_csv() && console_unattended()) {
    close_files();
    return 1;
  }
  if (int gathered = prepare_body(p); gathered != kGatherReady) {
    drop_report_csv();
    close_down(p);
    return gathered == kGatherStopped ? 0 : 1;
  }
  int scan = p.scan ? p.scan() : kScanEnded;
  if (scan == kScanStopped) {
    drop_report_csv();
    close_down(p);
    return 0;
  }
  if (btrv_errno != 0 && btrv_errno != kStatusEndOfFile) {
    const char* path = _file[kFileZt1] ? _file[kFileZt1]->path : "";
    const std::string status = status_with_words(btrv_errno);
    show_error(strprintf("Error ending scan of %s - %s", path, status.c_str()));
    mark_report_incomplete(strprintf("ERROR ENDING SCAN OF %s - %s", path, status.c_str()));
  }
  if (group_head()) {
    finish_report_totals();
  } else {
    show_error("No records were found to print.");
  }
  // What was printed stands; the paper says when it is not the whole report.
  const bool incomplete = !run_state().incomplete.empty();
  if (incomplete) print_incomplete_line(p);
  if (group_head() || incomplete) print_text("\f");
  print_end();
  const bool csv_written = finish_report_csv();
  close_down(p);
  return incomplete || (!csv_written && console_unattended()) ? 1 : 0;
}

// The abort point: what is left to do after the operator aborted printing.
int abort_report(int code) {
  drop_report_csv();
  print_abort_ending(code);
  close_files();
  clear_msg_lines();
  return 1;
}

}  // namespace

void mark_report_incomplete(const std::string& why) {
  std::string& incomplete = current_run().flags.incomplete;
  if (incomplete.empty()) incomplete = why.empty() ? "RECORDS MISSING" : why;
}

int run_summary_report(const ReportProfile& profile, int argc, char** argv) {
  ReportRun run(profile);
  return run_report(run, argc, argv);
}

int run_report(ReportRun& run, int argc, char** argv) {
  const ReportProfile& p = run.profile();
  assert(p.style != nullptr);  // every program's profile names its style
  // One argument that is no option turns on the trace messages.
  run.flags.trace = argc == 2 && !(argv != nullptr && argv[1] != nullptr && std::strncmp(argv[1], "--", 2) == 0);
  if (start_program(*p.style, p.version) != 0) return 1;
  if (load_columns(p.definition_lines, p.column_file) != 0) return 1;
  if (load_histograms(p.histogram_file) != 0) return 1;
  FileTable files;
  if (open_firm(files) != 0) return 1;
  if (p.asks_ar_scan) ask_ar_scan();
  if (select_report_period() != 0) {
    close_down(p);
    return 0;
  }
  put_text(23, 1, "Ready to print report, position paper and set top of form.", kAttr);
  try {
    return print_report(p);
  } catch (const PrintAbort& abort) {
    return abort_report(abort.code);
  }
}

}  // namespace zt
