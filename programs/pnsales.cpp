// pnsales: the preneed sales summary report.  The profile binds the program's
// framework style; the engine runs the report.
#include "console/console.h"
#include "engine/run.h"
#include "preneed/pnsales_body.h"

int main(int argc, char** argv) {
  zt::program_exit(zt::run_summary_report(zt::pnsales_report_profile(), argc, argv));
}
