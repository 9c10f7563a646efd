// vestrasales: the at-need sales summary report for Vestra.  The profile binds the program's
// framework style; the engine runs the report.
#include "atneed/vestrasales_body.h"
#include "console/console.h"
#include "engine/run.h"

int main(int argc, char** argv) {
  zt::program_exit(zt::run_summary_report(zt::vestrasales_report_profile(), argc, argv));
}
