#include "collection/arcollect_run.h"

#include <memory>
#include <string>
#include <utility>

#include "collection/collection_csv.h"
#include "collection/collection_dialogue.h"
#include "collection/collection_print.h"
#include "collection/collection_sort_file.h"
#include "collection/gather.h"
#include "console/answers.h"
#include "console/console.h"
#include "console/program_style.h"
#include "console/screen.h"
#include "data/company.h"
#include "data/file_table.h"
#include "data/layout.h"
#include "engine/start_up.h"
#include "print/csv_file.h"
#include "print/printer.h"
#include "util/status_words.h"
#include "util/text.h"

namespace zt {

namespace {

// The firm's name: the first location's name, at most 40 characters,
// without trailing blanks.  Taken right after read_company_info, while the
// shared area still holds that location (printer selection re-reads the
// workstation file over it).
std::string firm_name() {
  std::string name = get_text(company_area(), location_rec::loc_name);
  if (name.size() > location_rec::kNameUsed) name.resize(location_rec::kNameUsed);
  return trim_right(name);
}

// The report's own files of the start-up: the A/R and directors files.  0,
// or 1 after the failure was shown.
int open_report_files() {
  FileEntry* ar = _file[kFileAr];
  if (bt_open(ar, kModeReadOnly) != 0) {
    show_error(strprintf("error opening %s - %s\n", ar->path, status_with_words(btrv_errno).c_str()));
    return 1;
  }
  FileEntry* fd = _file[kFileFd];
  if (bt_open(fd, kModeReadOnly) != 0) {
    // Shown like every other failure: a line written to the standard output
    // under the full-screen console would vanish with the screen.
    show_error(strprintf("Can't open %s - %s\n", fd->path, status_with_words(btrv_errno).c_str()));
    return 1;
  }
  return 0;
}

// From the printer selection to the end of the report.  Throws PrintAbort
// when the operator aborts the printing.
int print_run(const CollectionSelection& sel, const std::string& firm) {
  if (select_printer(kPrintKindReport) < 0) {
    close_files();
    return 1;
  }
  clear_line(24);
  if (open_collection_sort_file() != 0) {
    discard_collection_sort_file();
    close_files();
    return 1;
  }
  FileEntry* sort = collection_sort_file();
  // Dropped unfinished, so that the previous file stays, when the printing
  // is aborted.
  bool csv_refused = false;
  std::unique_ptr<CsvFile> csv = start_run_csv(&csv_refused);
  // Without an operator a CSV that cannot be written ends the run before
  // the report: from cron, a report without its CSV is not a success.
  if (csv_refused && console_unattended()) {
    discard_collection_sort_file();
    close_files();
    return 1;
  }
  if (csv) csv->write_row(collection_csv_header());
  std::string incomplete;
  int found = gather_collection_records(sel, sort, &incomplete);
  if (found == 0) show_error("No records were found.");
  // What was gathered is printed; the paper says when it is not all.
  if (found != 0 || !incomplete.empty()) print_collection_report(sort, firm, csv.get(), incomplete);
  print_end();
  const bool csv_written = finish_run_csv(std::move(csv));
  discard_collection_sort_file();
  close_files();
  return incomplete.empty() && (csv_written || !console_unattended()) ? 0 : 1;
}

// The abort point: the operator quit at the print pause (1) or at a
// printer fault (2).
int abort_run(int code) {
  print_abort_ending(code);
  close_files();
  discard_collection_sort_file();
  clear_msg_lines();
  return 1;
}

}  // namespace

const ProgramStyle kStyleArcollect{"arcollect", OpenWait::kNoWait, false, true, 4, 15};

int run_arcollect() {
  if (start_program(kStyleArcollect, kArcollectVersion) != 0) return 1;
  FileTable files;
  if (open_firm(files, open_report_files) != 0) return 1;
  std::string firm = firm_name();

  CollectionSelection sel;
  if (ask_collection_selection(&sel) != 0) {
    close_files();
    return 1;
  }
  try {
    return print_run(sel, firm);
  } catch (const PrintAbort& abort) {
    return abort_run(abort.code);
  }
}

}  // namespace zt
