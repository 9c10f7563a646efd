// pnsales: the preneed sales summary report.
#include "console/console.h"
#include "engine/run.h"
#include "preneed/pnsales_body.h"
#include "util/program_style.h"

int main(int argc, char** argv) {
  zt::set_program_style(zt::kStylePnsales);
  zt::program_exit(zt::run_summary_report(zt::pnsales_report_profile(), argc, argv));
}
