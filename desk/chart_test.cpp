// The chart is drawn from the report's CSV rows: the totals it shows and
// text from the firm's records written as text, never as markup.
#include "desk/chart.h"

#include <gtest/gtest.h>

namespace zt::desk {
namespace {

TEST(Chart, SummaryReportShowsEachLocationAboveItsGroups) {
  // The detail row has a quoted name with a comma and doubled quotes, so a wrong split would shift
  // its columns. One group's name looks like markup and its amount is negative.
  const std::string csv =
      "Kind,Location,Location Name,Group,Name,Account,Date,Director,Tp,Description,Total,Calls\r\n"
      "detail,1,Riverside,Trust,\"Smith, \"\"Jack\"\"\",1,1995-07-01,AB,P,,500.00,\r\n"
      "group subtotal,1,Riverside,Trust,,,,,,,500.00,1\r\n"
      "group subtotal,1,Riverside,<Insurance>,,,,,,,-20.50,1\r\n"
      "location subtotal,1,Riverside,,,,,,,,479.50,2\r\n"
      "group subtotal,2,Piedmont Chapel,Trust,,,,,,,1234567.89,3\r\n"
      "location subtotal,2,Piedmont Chapel,,,,,,,,1234567.89,3\r\n"
      "grand total,,,,,,,,,,1235047.39,5\r\n";
  auto bars = chart_bars("pnsales", csv);
  // Two locations, three groups and the grand total make six bars; the detail row adds none.
  ASSERT_EQ(bars.size(), 6u);
  EXPECT_EQ(bars[5].label, "Grand total");
  EXPECT_DOUBLE_EQ(bars[5].value, 1235047.39);
  // The subtotal comes first although its groups precede it in the CSV.
  EXPECT_EQ(bars[0].label, "Riverside");
  EXPECT_TRUE(bars[0].heading);
  EXPECT_DOUBLE_EQ(bars[0].value, 479.50);
  EXPECT_EQ(bars[2].label, "<Insurance>");
  EXPECT_DOUBLE_EQ(bars[2].value, -20.50);
  EXPECT_EQ(bars[3].label, "Piedmont Chapel");
  std::string svg = chart_svg("Sales & more", "pnsales", bars);
  EXPECT_NE(svg.find("&lt;Insurance&gt;"), std::string::npos);
  // The raw form must be absent as well, since finding the escaped form alone would not rule out a
  // second, unescaped copy.
  EXPECT_EQ(svg.find("<Insurance>"), std::string::npos);
  EXPECT_NE(svg.find("Sales &amp; more"), std::string::npos);
  EXPECT_NE(svg.find("1,234,567.89"), std::string::npos);
  EXPECT_NE(svg.find("-20.50"), std::string::npos);
}

TEST(Chart, VestrasalesTotalColumnAndArcollectDirectors) {
  auto v = chart_bars("vestrasales",
                      "Kind,Location,Location Name,Group,Sales Total (1110),Tax (2135)\n"
                      "location subtotal,1,Riverside,,250.00,10.00\n");
  // One location gives one bar. The amount is found although the column is not called "Total",
  // because its header begins with "Sales Total".
  ASSERT_EQ(v.size(), 1u);
  EXPECT_DOUBLE_EQ(v[0].value, 250.0);
  auto a = chart_bars("arcollect",
                      "Kind,Director,Name,Account,Payor,Phone,Case Date,Balance,Last Payment,Last Payment Date\n"
                      "account,John Doe,A,1,B,,1995-01-01,100.00,,\n"
                      "director total,John Doe,,,,,,100.00,,\n"
                      "director total,\"JD\",,,,,,-5.00,,\n"
                      "firm total,,,,,,,95.00,,\n");
  // Two directors and the firm make three bars; the account row adds none. With a single director
  // the firm's bar would be left out.
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[1].label, "JD");
  EXPECT_EQ(a[2].label, "Total for firm");
  EXPECT_TRUE(chart_bars("pnsales", "Kind,Total\r\n").empty());
  EXPECT_TRUE(chart_bars("pnsales", "").empty());
  EXPECT_NE(chart_svg("t", "s", {}).find("No totals to chart."), std::string::npos);
}

TEST(Chart, CsvFieldsWithQuotesCommasAndLineEnds) {
  // Covers a comma, doubled quotes and a line end inside quotes, a row that is just a comma (two
  // empty fields), and a last row without a line end.
  auto rows = parse_csv("a,\"b,\"\"c\"\"\",\"d\r\ne\"\r\n,\r\nlast");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"a", "b,\"c\"", "d\r\ne"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"", ""}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"last"}));
}

}  // namespace
}  // namespace zt::desk
