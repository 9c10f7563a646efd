/*
 * Builds the constant half of the pnservice profile once and returns the same object afterwards.
 * Each of its twelve columns has its own line in the definition file, so the line count and the
 * column count must stay equal.
 */
#include "preneed/pnservice_profile.h"

#include "engine/profile_columns.h"

namespace zt {

const ProgramStyle kStylePnservice{"pnservice", OpenWait::kNoWait, true, false, 4, 15};

namespace {

ReportProfile make_pnservice() {
  ReportProfile p;
  p.column_file = "SRVCE.DAT";
  p.definition_lines = 12;
  p.histogram_file = "SRVCE.HST";
  p.ready_message = "Ready to print Preneed Service report.";
  p.histogram_title = "Pre-Arranged Funeral Service Sales Profile";
  p.style = &kStylePnservice;
  ask_what_the_description_asks(p);
  p.page_no_column = 143;
  p.firm_name_width = 40;
  p.period_title = "Preneed Service Income Summary Report For The %s, %d";
  p.range_title = "Preneed Service Income Summary Report For the Period %s to %s";
  p.head_lines = {kServiceHead1, kServiceHead2, kRule154};
  p.columns = evenly_spaced(12, 31, 10);
  name_service_columns(p.columns);
  // Column 11 is the total and also its own base. The gate and the total column below name it too,
  // and it must agree with the body's kServiceTotal.
  share_of(p.columns, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 11);
  p.proportion_gate = 11;
  p.total_column = 11;
  p.grand_total_form = GrandTotalForm::kAmount;
  return p;
}

}  // namespace

const ReportProfile& pnservice_profile() {
  static const ReportProfile p = make_pnservice();
  return p;
}

}  // namespace zt
