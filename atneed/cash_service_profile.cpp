/*
 * Builds two twelve-column report profiles from one shared base and hands each out as a single
 * read-only object. Each maker takes the base by value and then adds its own data files, titles,
 * column names and head lines, so a change to the base reaches both reports. The profiles point at
 * their styles instead of holding them, which works because the styles live at namespace scope.
 */
#include "atneed/cash_service_profile.h"

#include "engine/profile_columns.h"

namespace zt {

// The values match ProgramStyle's members by position, so swapping the two flags would still
// compile.
const ProgramStyle kStyleCashadv{"cashadv", OpenWait::kRetryWithStar, false, true, 15, 15};
const ProgramStyle kStyleSrvincome{"srvincome", OpenWait::kNoWait, true, false, 4, 15};

namespace {

// cashadv and srvincome share everything but their files and texts.
ReportProfile make_atneed_twelve() {
  ReportProfile p;
  p.definition_lines = 12;
  p.page_no_column = 143;
  p.firm_name_width = 40;
  p.ar_line_in_header = true;
  p.columns = evenly_spaced(12, 31, 10);
  // Index 11 is the last of twelve columns counted from 0. The gate and the total column below use
  // the same index, so a change in the column count has to reach all of them.
  share_of(p.columns, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 11);
  p.proportion_gate = 11;
  p.total_column = 11;
  p.grand_total_form = GrandTotalForm::kCalls;
  return p;
}

ReportProfile make_cashadv() {
  ReportProfile p = make_atneed_twelve();
  p.column_file = "CSHDV.DAT";
  p.histogram_file = "CSHDV.HST";
  p.histogram_title = "Funeral Cash Advance Profile";
  p.style = &kStyleCashadv;
  ask_what_the_description_asks(p);
  p.period_title = "Cash Advance Summary Report For The %s, %d";
  p.range_title = "Cash Advance Summary Report For the Period %s to %s";
  // Names go by index, one for each of the twelve columns the base has already laid out.
  name_columns(p.columns, {"Cemetery-Crematory", "Newspaper", "Florist", "Other Fnrl Home", "Vehicles", "Music",
                           "Clergy", "Certified Death Crt", "Hair Dresser", "Motor Esc", "Other", "Total"});
  p.head_lines = {
      "                               Cemetery-                       Other                     "
      "            Certified   Hair",
      " Acct #     Name     date  FD  Crematory Newspaper  Florist  Fnrl Home  Vehicles   Music    "
      "Clergy   Death Crt  Dresser  Motor Esc   Other     Total",
      kRule154,
  };
  return p;
}

ReportProfile make_srvincome() {
  ReportProfile p = make_atneed_twelve();
  p.column_file = "SRVCE.DAT";
  p.histogram_file = "SRVCE.HST";
  p.histogram_title = "Funeral Service Sales Profile";
  p.style = &kStyleSrvincome;
  ask_what_the_description_asks(p);
  name_service_columns(p.columns);
  p.period_title = "Service Income Summary Report For The %s, %d";
  p.range_title = "Service Income Summary Report For the Period %s to %s";
  p.head_lines = {kServiceHead1, kServiceHead2, kRule154};
  return p;
}

}  // namespace

const ReportProfile& cashadv_profile() {
  // Built on the first call; later calls return the same object.
  static const ReportProfile p = make_cashadv();
  return p;
}

const ReportProfile& srvincome_profile() {
  static const ReportProfile p = make_srvincome();
  return p;
}

}  // namespace zt
