// vestrasales: the at-need sales summary report for Vestra.  The profile binds the program's
// framework style; the engine runs the report.
#include "atneed/vestrasales_body.h"
#include "console/command_line.h"
#include "console/console.h"
#include "console/program_catalog.h"
#include "engine/run.h"
#include "util/program_options.h"

int main(int argc, char** argv) {
  const zt::ReportProfile& profile = zt::vestrasales_report_profile();
  zt::answer_standard_options(
      argc, argv,
      {"vestrasales", profile.version,
       "the at-need sales summary report, optionally with the period's A/R transactions", nullptr});
  zt::take_command_line(*zt::find_program("vestrasales"), argc, argv);
  zt::program_exit(zt::run_summary_report(profile, argc, argv));
}
