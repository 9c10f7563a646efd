/*
 * Builds the constant half of the pnsales profile once and returns the same object afterwards. Its
 * columns are placed one by one, not evenly, because the body prints two text fields between the
 * amounts. The column numbers used for shares, gate and total match the SalesColumn values of the
 * body, so the two must change together.
 */
#include "preneed/pnsales_profile.h"

#include "engine/profile_columns.h"

namespace zt {

const ProgramStyle kStylePnsales{"pnsales", OpenWait::kWaitWithPrompt, false, true, 15, 15};

namespace {

ReportProfile make_pnsales() {
  ReportProfile p;
  p.column_file = "SALES.DAT";
  p.definition_lines = 11;
  p.histogram_file = "SALES.HST";
  p.ready_message = "Ready to print Preneed Sales Summary Report.";
  p.histogram_title = "Pre-Arranged Funeral Service & Merchandise Sales Profile";
  p.style = &kStylePnsales;
  ask_what_the_description_asks(p);
  p.page_no_column = 146;
  p.firm_name_width = 39;
  p.period_title = "Preneed Sales Summary Report For the %s, %d";
  p.range_title = "Preneed Sales Summary Report For the Period %s to %s";
  p.head_lines = {
      "                               [Service]    [-------------- Merchandise --------------]"
      "           Allowance [- Sales Tax -]  Finance    Cash",
      " Acct #     Name     date  FD   Income   Tp  casket    description    vault     other    "
      "Subtotal Discounts   tax1   tax2    Charges   Advance    Total",
      "+=========+=========+=====+===+=========+==+=========+=============+=========+=========+"
      "=========+=========+=======+=======+=========+=========+=========+",
  };
  // The wide steps hold the body's texts: the service type goes to 41, before the column at 44,
  // and the 14 characters printed from 53 end at 66, before the column at 68.
  const int positions[11] = {31, 44, 68, 78, 88, 98, 108, 116, 124, 134, 144};
  p.columns.resize(11);
  for (int k = 0; k < 11; ++k) p.columns[k].position = positions[k];
  // The two taxes have 8 positions each (108 to 116 to 124), where most other columns have 10.
  p.columns[6].narrow = true;
  p.columns[7].narrow = true;
  name_columns(p.columns, {"Service Income", "Casket", "Vault", "Other", "Subtotal", "Allowance Discounts",
                           "Sales Tax 1", "Sales Tax 2", "Finance Charges", "Cash Advance", "Total"});
  // The order is that of the body's CSV text indexes: 0 for the type, 1 for the description.
  p.csv_text_headings = {"Tp", "Description"};
  // Allowances, taxes, charges, advance and total get no share, since they are not parts of the
  // subtotal in column 4.
  share_of(p.columns, {0, 1, 2, 3, 4}, 4);
  p.proportion_gate = 4;
  p.total_column = 10;
  p.grand_total_form = GrandTotalForm::kCalls;
  return p;
}

}  // namespace

const ReportProfile& pnsales_profile() {
  static const ReportProfile p = make_pnsales();
  return p;
}

}  // namespace zt
