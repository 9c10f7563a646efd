// pnservice: the preneed service income summary report.
#include "console/console.h"
#include "engine/run.h"
#include "preneed/pnservice_body.h"
#include "util/program_style.h"

int main(int argc, char** argv) {
  zt::set_program_style(zt::kStylePnservice);
  zt::program_exit(zt::run_summary_report(zt::pnservice_report_profile(), argc, argv));
}
