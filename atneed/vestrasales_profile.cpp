/*
 * Builds the profile of an eighteen-column report once and hands out the same read-only object on
 * each call. The maker sets the page geometry and the fixed heading text, then lays out the
 * columns, and then names them and marks their shares by index. The heading, the names and the
 * index lists describe the same columns separately, so a change to one has to be carried to the
 * others.
 */
#include "atneed/vestrasales_profile.h"

#include "engine/profile_columns.h"

namespace zt {

const ProgramStyle kStyleVestrasales{"vestrasales", OpenWait::kNoWait, true, false, 4, 4};

namespace {

ReportProfile make_vestrasales() {
  ReportProfile p;
  p.column_file = "VESTRA.DAT";
  p.definition_lines = 18;
  p.histogram_file = "VESTRA.HST";
  p.histogram_title = "Funeral Service & Merchandise Sales Profile";
  p.style = &kStyleVestrasales;
  ask_what_the_description_asks(p);
  p.page_width = 234;
  p.page_no_column = 233;
  p.page_no_right_aligned = true;
  p.last_body_line = 60;
  p.heading_last_line = 57;
  p.firm_name_width = 39;
  p.ar_line_in_header = true;
  p.location_line = LocationLine::kAddress1;
  p.period_title = "Vestra Sales Summary Report For the %s, %d";
  p.range_title = "Vestra Sales Summary Report For the Period %s to %s";
  // Fixed text, not derived from the columns below. The account numbers in its third line appear
  // again in the column names.
  p.head_lines = {
      "                                                  Sales   [---------- Casket ---------]"
      "           [-- Outer Shell --] [------ Urn ------] [---- Marker -----] [---- Flowers ----]"
      " [- Miscellaneous -]",
      "  Name     Acct #    date  Tp S D Arr   Total      Tax      Sale       Cost     Rental   "
      "Service     Sale      Cost      Sale      Cost      Sale     Cost       Sale     Cost       "
      "Sale     Cost    Transport Cash Adv.    Comments",
      "                                        (1110)    (2135)   (3050)     (4050)    (3060)    "
      "(3070)    (3100)    (4100)    (3150)    (4150)    (3200)   (4200)     (3250)   (4250)     "
      "(3300)   (4300)     (3800)   (4500)",
      "+=========+=========+=====+==+=+=+===+=========+=========+=========+=========+=========+"
      "=========+=========+=========+=========+=========+=========+=========+=========+=========+"
      "=========+=========+=========+=========+==============+",
  };
  // Counted from 0, the amount cells of the rule line above start at 38 and repeat every 10
  // characters, so the eighteenth starts at 38 + 17 * 10 = 208. The assignment replaces the whole
  // list, so names and shares must come after it.
  p.columns = evenly_spaced(18, 38, 10);
  name_columns(p.columns, {"Sales Total (1110)", "Tax (2135)", "Casket Sale (3050)", "Casket Cost (4050)",
                           "Casket Rental (3060)", "Service (3070)", "Outer Shell Sale (3100)",
                           "Outer Shell Cost (4100)", "Urn Sale (3150)", "Urn Cost (4150)", "Marker Sale (3200)",
                           "Marker Cost (4200)", "Flowers Sale (3250)", "Flowers Cost (4250)",
                           "Miscellaneous Sale (3300)", "Miscellaneous Cost (4300)", "Transport (3800)",
                           "Cash Adv. (4500)"});
  p.csv_text_headings = {"Tp", "S", "D", "Comments", "Description"};
  // The amounts end at 38 + 18 * 10 = 218, where the Comments cell of the rule line begins, 14
  // characters wide.
  p.extra_rules = {ExtraRule{218, 14}};
  // Tax (1) and the six cost columns (3, 7, 9, 11, 13, 15) are left out. Inserting a column shifts
  // these indexes.
  share_of(p.columns, {0, 2, 4, 5, 6, 8, 10, 12, 14, 16, 17}, 0);
  p.proportion_gate = 0;
  p.total_column = 0;
  p.group_compare = GroupCompare::kExact;
  p.group_average_line = false;
  p.grand_total_form = GrandTotalForm::kCalls;
  return p;
}

}  // namespace

const ReportProfile& vestrasales_profile() {
  static const ReportProfile p = make_vestrasales();
  return p;
}

}  // namespace zt
