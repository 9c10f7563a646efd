// pnservice: the preneed service income summary report.  The profile binds the program's
// framework style; the engine runs the report.
#include <string>

#include "console/command_line.h"
#include "console/console.h"
#include "console/program_catalog.h"
#include "engine/run.h"
#include "preneed/pnservice_body.h"
#include "util/program_options.h"

int main(int argc, char** argv) {
  const zt::ReportProfile& profile = zt::pnservice_report_profile();
  const zt::ProgramDescription& program = *zt::find_program("pnservice");
  const std::string usage = zt::help_usage(program);
  zt::answer_standard_options(argc, argv, {program.name, profile.version, program.summary, usage.c_str()});
  zt::take_command_line(program, argc, argv);
  zt::program_exit(zt::run_summary_report(profile, argc, argv));
}
