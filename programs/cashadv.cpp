// cashadv: the at-need cash advance summary report.  The profile binds the program's
// framework style; the engine runs the report.
#include "atneed/cash_service_body.h"
#include "console/command_line.h"
#include "console/console.h"
#include "console/program_catalog.h"
#include "engine/run.h"
#include "util/program_options.h"

int main(int argc, char** argv) {
  const zt::ReportProfile& profile = zt::cashadv_report_profile();
  zt::answer_standard_options(
      argc, argv,
      {"cashadv", profile.version,
       "the at-need cash advance summary report, optionally with A/R transactions", nullptr});
  zt::take_command_line(*zt::find_program("cashadv"), argc, argv);
  zt::program_exit(zt::run_summary_report(profile, argc, argv));
}
