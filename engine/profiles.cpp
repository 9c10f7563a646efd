// The six summary report programs' constants: files, texts, page geometry,
// columns and head lines.  The programs add their body hooks.
#include "engine/profile.h"

#include <iterator>

namespace zt {
namespace {

// The mask has 32 bits, enough for the 18 columns of kMaxColumns; bit(4) is 16.
constexpr uint32_t bit(int column) { return uint32_t{1} << column; }

// `count` columns of nine characters at first, first + step, ...
std::vector<ReportColumn> evenly_spaced(int count, int first, int step) {
  // The other members keep their defaults: 9 wide, standard format, shown on the totals lines, no
  // proportion. A caller changes single columns afterwards.
  std::vector<ReportColumn> cols(count);
  for (int k = 0; k < count; ++k) cols[k].position = first + step * k;
  return cols;
}

// Every listed column shows its share of the base column.
void share_of(std::vector<ReportColumn>& cols, std::initializer_list<int> which, int base) {
  // Assigns the mask, so a second call for the same column replaces its base. A base of several
  // columns has to be built by hand, as make_pnmerch does.
  for (int k : which) cols[k].proportion_base = bit(base);
}

// The CSV headings of the columns, in column order.
void name_columns(std::vector<ReportColumn>& cols, std::initializer_list<const char*> headings) {
  size_t k = 0;
  // The list is matched by position alone: leaving one heading out shifts all later ones to the
  // wrong column.
  for (const char* h : headings)
    if (k < cols.size()) cols[k++].heading = h;
}

// The order is that of columns 0 to 11, with "Total" at index 11, the column that the service
// profiles use as base, gate and total.
const char* const kServiceHeadings[] = {
    "Packaged Funerals",     "Services of Staff",          "Preparation embalming",    "Preparation other",
    "Use of Facilities visiting", "Use of Facilities ceremony", "Use of Facilities other", "Motor Equipment transfer",
    "Motor Equipment hearse", "Motor Equipment limo",      "Motor Equipment other",    "Total"};

void name_service_columns(std::vector<ReportColumn>& cols) {
  // Both limits are tested, so a shorter column list takes the first headings and a longer one
  // keeps nullptr for the rest.
  for (size_t k = 0; k < cols.size() && k < std::size(kServiceHeadings); ++k) cols[k].heading = kServiceHeadings[k];
}

// The plus signs from offset 30 to 150, ten apart, stand between the amounts of evenly_spaced(12,
// 31, 10). Changing the columns means changing this line too.
const char* const kRule154 =
    "+=========+=========+=====+===+=========+=========+=========+=========+=========+=========+"
    "=========+=========+=========+=========+=========+=========+";

ReportProfile make_pnsales() {
  ReportProfile p;
  p.column_file = "SALES.DAT";
  p.definition_lines = 11;
  p.histogram_file = "SALES.HST";
  p.ready_message = "Ready to print Preneed Sales Summary Report.";
  p.histogram_title = "Pre-Arranged Funeral Service & Merchandise Sales Profile";
  p.style = &kStylePnsales;
  p.page_no_column = 146;
  p.firm_name_width = 39;
  p.period_title = "Preneed Sales Summary Report For the %s, %d";
  p.range_title = "Preneed Sales Summary Report For the Period %s to %s";
  // The plus signs of the rule line must agree with the positions below: the one at 43 comes just
  // before the casket column at 44.
  p.head_lines = {
      "                               [Service]    [-------------- Merchandise --------------]"
      "           Allowance [- Sales Tax -]  Finance    Cash",
      " Acct #     Name     date  FD   Income   Tp  casket    description    vault     other    "
      "Subtotal Discounts   tax1   tax2    Charges   Advance    Total",
      "+=========+=========+=====+===+=========+==+=========+=============+=========+=========+"
      "=========+=========+=======+=======+=========+=========+=========+",
  };
  // The steps are uneven because text fields stand between the amounts: two characters at 41,
  // before the casket, and thirteen at 54, before the vault.
  const int positions[11] = {31, 44, 68, 78, 88, 98, 108, 116, 124, 134, 144};
  p.columns.resize(11);
  for (int k = 0; k < 11; ++k) p.columns[k].position = positions[k];
  // The tax columns at 108 and 116 are only 8 apart, so a 9-wide amount in the first would run
  // into the second.
  p.columns[6].narrow = true;
  p.columns[7].narrow = true;
  name_columns(p.columns, {"Service Income", "Casket", "Vault", "Other", "Subtotal", "Allowance Discounts",
                           "Sales Tax 1", "Sales Tax 2", "Finance Charges", "Cash Advance", "Total"});
  p.csv_text_headings = {"Tp", "Description"};
  // Only the service and merchandise columns and their subtotal get a base; columns 5 to 10 keep 0
  // and show no proportion.
  share_of(p.columns, {0, 1, 2, 3, 4}, 4);
  // The gate is the column that serves as base, the subtotal, so no share is taken of a zero sum.
  // The grand total uses column 10 instead.
  p.proportion_gate = 4;
  p.total_column = 10;
  p.grand_total_form = GrandTotalForm::kCalls;
  return p;
}

ReportProfile make_vestrasales() {
  ReportProfile p;
  p.column_file = "VESTRA.DAT";
  p.definition_lines = 18;
  p.histogram_file = "VESTRA.HST";
  p.asks_ar_scan = true;
  p.asks_detail = false;
  p.histogram_title = "Funeral Service & Merchandise Sales Profile";
  p.style = &kStyleVestrasales;
  p.page_width = 234;
  p.page_no_column = 233;
  // Column 233 is therefore where the page text ends, not where it starts.
  p.page_no_right_aligned = true;
  p.last_body_line = 60;
  p.heading_last_line = 57;
  p.firm_name_width = 39;
  p.ar_line_in_header = true;
  p.location_line = LocationLine::kAddress1;
  p.period_title = "Vestra Sales Summary Report For the %s, %d";
  p.range_title = "Vestra Sales Summary Report For the Period %s to %s";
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
  // Uses all 18 columns that kMaxColumns allows; the last starts at 38 + 10 * 17 = 208 and ends at
  // 216.
  p.columns = evenly_spaced(18, 38, 10);
  name_columns(p.columns, {"Sales Total (1110)", "Tax (2135)", "Casket Sale (3050)", "Casket Cost (4050)",
                           "Casket Rental (3060)", "Service (3070)", "Outer Shell Sale (3100)",
                           "Outer Shell Cost (4100)", "Urn Sale (3150)", "Urn Cost (4150)", "Marker Sale (3200)",
                           "Marker Cost (4200)", "Flowers Sale (3250)", "Flowers Cost (4250)",
                           "Miscellaneous Sale (3300)", "Miscellaneous Cost (4300)", "Transport (3800)",
                           "Cash Adv. (4500)"});
  p.csv_text_headings = {"Tp", "S", "D", "Comments", "Description"};
  // The span covers 218 to 231, just after the last amount and the plus sign at 217, and stays
  // within the page width of 234.
  p.extra_rules = {ExtraRule{218, 14}};
  // Column 0 is its own base. The tax and cost columns are left out and show no proportion.
  share_of(p.columns, {0, 2, 4, 5, 6, 8, 10, 12, 14, 16, 17}, 0);
  // This is the index of the first column, not a switch that turns the gate off.
  p.proportion_gate = 0;
  p.total_column = 0;
  // Names that differ only in case are separate groups here: "Smith" followed by "SMITH" causes a
  // group break.
  p.group_compare = GroupCompare::kExact;
  p.group_average_line = false;
  p.grand_total_form = GrandTotalForm::kCalls;
  return p;
}

// cashadv and srvincome share everything but their files and texts.
ReportProfile make_atneed_twelve() {
  // Sets only what the two programs have in common. The caller must still add files, style,
  // titles, headings and head lines, whose defaults are null or empty.
  ReportProfile p;
  p.definition_lines = 12;
  p.asks_ar_scan = true;
  p.page_no_column = 143;
  p.firm_name_width = 40;
  p.ar_line_in_header = true;
  p.columns = evenly_spaced(12, 31, 10);
  // The total column is listed too, so it is measured against itself.
  share_of(p.columns, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 11);
  p.proportion_gate = 11;
  p.total_column = 11;
  p.grand_total_form = GrandTotalForm::kCalls;
  return p;
}

const char* const kServiceHead1 =
    "                                Packaged Services  [-- Preparation --] [---- Use of "
    "Facilities ----] [---------- Motor Equipment ----------]";
const char* const kServiceHead2 =
    " Acct #     Name     date  FD   Funerals of Staff  embalming   other   visiting  ceremony    "
    "other   transfer    hearse    limo      other     Total";

ReportProfile make_cashadv() {
  // The base profile is returned by value, so changes made here do not reach srvincome.
  ReportProfile p = make_atneed_twelve();
  p.column_file = "CSHDV.DAT";
  p.histogram_file = "CSHDV.HST";
  p.histogram_title = "Funeral Cash Advance Profile";
  p.style = &kStyleCashadv;
  p.period_title = "Cash Advance Summary Report For The %s, %d";
  p.range_title = "Cash Advance Summary Report For the Period %s to %s";
  // These twelve names follow the same order as the head lines below, where long names are split
  // over two lines.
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
  // pnservice names the same column and histogram files and also expects 12 definition lines, so a
  // change to the layout of these files concerns both programs.
  p.column_file = "SRVCE.DAT";
  p.histogram_file = "SRVCE.HST";
  p.histogram_title = "Funeral Service Sales Profile";
  p.style = &kStyleSrvincome;
  name_service_columns(p.columns);
  p.period_title = "Service Income Summary Report For The %s, %d";
  p.range_title = "Service Income Summary Report For the Period %s to %s";
  p.head_lines = {kServiceHead1, kServiceHead2, kRule154};
  return p;
}

ReportProfile make_pnmerch() {
  ReportProfile p;
  p.column_file = "MERCH.DAT";
  p.definition_lines = 6;
  p.histogram_file = "MERCH.HST";
  p.ready_message = "Ready to print Preneed Merchandise report.";
  p.histogram_title = "Pre-Arranged Funeral Merchandise Sales Profile";
  p.style = &kStylePnmerch;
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
  // Sale and cost alternate in columns 0 to 9; the masks below depend on this order. Column 10 is
  // the total and column 11 the margin.
  p.columns = evenly_spaced(12, 31, 10);
  name_columns(p.columns, {"Casket Sale", "Casket Cost", "Alt Ctnr Sale", "Alt Ctnr Cost", "Vault Sale",
                           "Vault Cost", "Clothing Sale", "Clothing Cost", "Other Merchandise Sale",
                           "Other Merchandise Cost", "Total", "Gross Margin %"});
  // The margin column: a percentage, shown on the average lines only.
  p.columns[11].format = "%8.2f%%";
  p.columns[11].in_totals_line = false;
  // A sum that rounds to 0.00 counts as zero here, so the location and grand average lines leave
  // the margin out.
  p.columns[11].average_needs_rounded_sum = true;
  // Sales are shares of the total, costs shares of the cost total.
  share_of(p.columns, {0, 2, 4, 6, 8, 10}, 10);
  // No column holds the sum of the costs, so the base combines the five cost columns: 2 + 8 + 32 +
  // 128 + 512 = 682.
  const uint32_t cost_total = bit(1) | bit(3) | bit(5) | bit(7) | bit(9);
  // A casket cost of 300 among costs of 1200 in all is thus a share of 25 per cent. The margin
  // column keeps base 0 and shows none.
  for (int k : {1, 3, 5, 7, 9}) p.columns[k].proportion_base = cost_total;
  // The total in column 10 gates the cost shares as well, although it is not part of their base.
  p.proportion_gate = 10;
  p.total_column = 10;
  p.grand_total_form = GrandTotalForm::kAmount;
  return p;
}

ReportProfile make_pnservice() {
  ReportProfile p;
  p.column_file = "SRVCE.DAT";
  p.definition_lines = 12;
  p.histogram_file = "SRVCE.HST";
  p.ready_message = "Ready to print Preneed Service report.";
  p.histogram_title = "Pre-Arranged Funeral Service Sales Profile";
  p.style = &kStylePnservice;
  p.page_no_column = 143;
  p.firm_name_width = 40;
  p.period_title = "Preneed Service Income Summary Report For The %s, %d";
  p.range_title = "Preneed Service Income Summary Report For the Period %s to %s";
  p.head_lines = {kServiceHead1, kServiceHead2, kRule154};
  p.columns = evenly_spaced(12, 31, 10);
  name_service_columns(p.columns);
  share_of(p.columns, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 11);
  p.proportion_gate = 11;
  p.total_column = 11;
  // The grand total line shows amount and per cent without the number of calls, unlike
  // srvincome's.
  p.grand_total_form = GrandTotalForm::kAmount;
  return p;
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference outlives any run that
// holds it. The object is const, so a program sets its hooks on a copy.
const ReportProfile& pnsales_profile() {
  static const ReportProfile p = make_pnsales();
  return p;
}
const ReportProfile& pnmerch_profile() {
  static const ReportProfile p = make_pnmerch();
  return p;
}
const ReportProfile& pnservice_profile() {
  static const ReportProfile p = make_pnservice();
  return p;
}
const ReportProfile& vestrasales_profile() {
  static const ReportProfile p = make_vestrasales();
  return p;
}
// cashadv and srvincome each keep a full profile of their own, although both start from
// make_atneed_twelve.
const ReportProfile& cashadv_profile() {
  static const ReportProfile p = make_cashadv();
  return p;
}
const ReportProfile& srvincome_profile() {
  static const ReportProfile p = make_srvincome();
  return p;
}


}  // namespace zt
