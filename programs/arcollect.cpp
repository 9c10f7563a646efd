// arcollect: the accounts receivable collection report.
#include <string>

#include "collection/arcollect_run.h"
#include "console/command_line.h"
#include "console/console.h"
#include "console/program_catalog.h"
#include "util/program_options.h"

int main(int argc, char** argv) {
  const zt::ProgramDescription& program = *zt::find_program("arcollect");
  // A named local, because only its c_str() pointer is passed on and must stay valid during that
  // call. Standard options are answered before the command line is taken.
  const std::string usage = zt::help_usage(program);
  zt::answer_standard_options(argc, argv, {program.name, zt::kArcollectVersion, program.summary, usage.c_str()});
  zt::take_command_line(program, argc, argv);
  zt::program_exit(zt::run_arcollect());
}
