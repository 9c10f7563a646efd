// pnservice: the preneed service income summary report.  The profile binds the program's
// framework style; the engine runs the report.
#include "console/console.h"
#include "engine/run.h"
#include "preneed/pnservice_body.h"

int main(int argc, char** argv) {
  zt::program_exit(zt::run_summary_report(zt::pnservice_report_profile(), argc, argv));
}
