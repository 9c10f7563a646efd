/*
 * Builds the constant half of the pnmerch profile and hands out one shared object. The column
 * numbers set here are a contract with the body that fills them: sales stand in the even columns 0
 * to 8, costs in the odd columns 1 to 9, the total in 10 and the margin in 11. Shares, gate, total
 * and margin settings all name columns by these numbers, so moving a column means changing them
 * together.
 */
#include "preneed/pnmerch_profile.h"

#include "engine/profile_columns.h"

namespace zt {

const ProgramStyle kStylePnmerch{"pnmerch", OpenWait::kNoWait, true, false, 4, 15};

namespace {

ReportProfile make_pnmerch() {
  ReportProfile p;
  p.column_file = "MERCH.DAT";
  p.definition_lines = 6;
  p.histogram_file = "MERCH.HST";
  p.ready_message = "Ready to print Preneed Merchandise report.";
  p.histogram_title = "Pre-Arranged Funeral Merchandise Sales Profile";
  p.style = &kStylePnmerch;
  ask_what_the_description_asks(p);
  p.page_no_column = 143;
  p.firm_name_width = 40;
  p.period_title = "Preneed Mechandise Summary Report For the %s, %d";
  p.range_title = "Preneed Merchandise Summary Report For the Period %s to %s";
  p.head_lines = {
      "                               [----- Casket ----] [--- Alt  Ctnr ---] [----- Vault -----]"
      " [---- Clothing ---] [Other Merchandise]             Gross",
      " Acct #     Name     date  FD     sale      cost      sale      cost     sale      cost      "
      "sale      cost      sale       cost     Total    Margin",
      kRule154,
  };
  // Twelve columns must exist before the lines below index them, up to columns[11].
  p.columns = evenly_spaced(12, 31, 10);
  name_columns(p.columns, {"Casket Sale", "Casket Cost", "Alt Ctnr Sale", "Alt Ctnr Cost", "Vault Sale",
                           "Vault Cost", "Clothing Sale", "Clothing Cost", "Other Merchandise Sale",
                           "Other Merchandise Cost", "Total", "Gross Margin %"});
  // The margin column: a percentage, shown on the average lines only.
  p.columns[11].format = "%8.2f%%";
  // Margins can't be added up: contracts at 60% and 20% don't make 80%.
  p.columns[11].in_totals_line = false;
  p.columns[11].average_needs_rounded_sum = true;
  // Sales are shares of the total, costs shares of the cost total.
  share_of(p.columns, {0, 2, 4, 6, 8, 10}, 10);
  // The base is a set of five columns because the report has no single column that holds the sum
  // of the costs.
  const uint32_t cost_total = column_bit(1) | column_bit(3) | column_bit(5) | column_bit(7) | column_bit(9);
  for (int k : {1, 3, 5, 7, 9}) p.columns[k].proportion_base = cost_total;
  p.proportion_gate = 10;
  p.total_column = 10;
  p.grand_total_form = GrandTotalForm::kAmount;
  return p;
}

}  // namespace

// Built on the first call and kept until the program ends, so a caller may hold the reference.
const ReportProfile& pnmerch_profile() {
  static const ReportProfile p = make_pnmerch();
  return p;
}

}  // namespace zt
