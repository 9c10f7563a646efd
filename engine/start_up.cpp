/*
 * Runs the start-up steps in order and returns 1 at the first that fails; once the file table is
 * open, a later failure closes the files again.
 */
#include "engine/start_up.h"

#include "console/clock.h"
#include "console/console.h"
#include "console/screen.h"
#include "console/version.h"
#include "data/company.h"

namespace zt {

namespace {

bool g_console_started = false;

}  // namespace

void set_console_started_for_testing(bool started) { g_console_started = started; }

int start_program(const ProgramStyle& style, const char* version) {
  set_program_style(style);
  if (!g_console_started && console_start() != 0) return 1;
  init_video();
  init_clock();
  show_version(version);
  return 0;
}

int open_firm(FileTable& files, const std::function<int()>& open_more) {
  if (files.open(kModeNormal) != 0) return 1;
  // An empty open_more is skipped. When it fails, the message rows are not cleared here, unlike
  // below.
  if (open_more && open_more() != 0) {
    close_files();
    return 1;
  }
  if (read_company_info() != 0) {
    close_files();
    clear_msg_lines();
    return 1;
  }
  clear_msg_lines();
  return 0;
}

}  // namespace zt
