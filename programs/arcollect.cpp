// arcollect: the accounts receivable collection report.
#include "collection/arcollect_run.h"
#include "console/command_line.h"
#include "console/console.h"
#include "console/program_catalog.h"
#include "util/program_options.h"

namespace {

constexpr const char* kUsage =
    "arcollect\n"
    "\n"
    "Asks for a counselor's initials (Enter: all) and a location (Enter: all),\n"
    "then prints, one page per funeral director, every case whose customer\n"
    "account has a balance, on the workstation's printer.\n"
    "\n"
    "Keys: Enter accepts, Backspace steps back, F2 chooses another printer,\n"
    "P prints, Esc or F1 shows help, F3 quits.\n"
    "\n"
    "Environment: as for the summary reports (ZTREST and the other data\n"
    "directories, ZTUSER, ZTTERM, ZTLPT1 to ZTLPT3, ZTCSV, ZTKEYS, ZTSCREEN,\n"
    "ZTCLOCK).\n";

}  // namespace

int main(int argc, char** argv) {
  zt::answer_standard_options(
      argc, argv, {"arcollect", zt::kArcollectVersion, "the accounts receivable collection report", kUsage});
  zt::take_command_line(*zt::find_program("arcollect"), argc, argv);
  zt::program_exit(zt::run_arcollect());
}
