// vestrasales: entry point; binds its profile and runs the summary report.
#include "atneed/vestrasales_body.h"
#include "console/console.h"
#include "engine/profile.h"
#include "engine/run.h"
#include "util/program_style.h"

int main(int argc, char** argv) {
  const zt::ReportProfile& profile = zt::vestrasales_report_profile();
  zt::set_program_style(*profile.style);
  zt::bind_profile(profile);
  zt::program_exit(zt::run_summary_report(profile, argc, argv));
}
