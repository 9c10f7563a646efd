// cashadv: the at-need cash advance summary report.  The profile binds the program's
// framework style; the engine runs the report.
#include "atneed/cash_service_body.h"
#include "console/console.h"
#include "engine/run.h"

int main(int argc, char** argv) {
  zt::program_exit(zt::run_summary_report(zt::cashadv_report_profile(), argc, argv));
}
