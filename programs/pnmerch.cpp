// pnmerch: the preneed merchandise summary report.
#include "console/console.h"
#include "engine/run.h"
#include "preneed/pnmerch_body.h"
#include "util/program_style.h"

int main(int argc, char** argv) {
  zt::set_program_style(zt::kStylePnmerch);
  zt::program_exit(zt::run_summary_report(zt::pnmerch_report_profile(), argc, argv));
}
