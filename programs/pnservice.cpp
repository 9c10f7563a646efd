// pnservice: the preneed service income summary report.  The profile binds the program's
// framework style; the engine runs the report.
#include "console/command_line.h"
#include "console/console.h"
#include "console/program_catalog.h"
#include "engine/run.h"
#include "preneed/pnservice_body.h"
#include "util/program_options.h"

int main(int argc, char** argv) {
  const zt::ReportProfile& profile = zt::pnservice_report_profile();
  zt::answer_standard_options(
      argc, argv, {"pnservice", profile.version, "the preneed service income summary report", nullptr});
  zt::take_command_line(*zt::find_program("pnservice"), argc, argv);
  zt::program_exit(zt::run_summary_report(profile, argc, argv));
}
