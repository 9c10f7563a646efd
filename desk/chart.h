// The chart of a run: an SVG drawn from the report's CSV rows.  The summary
// reports' chart shows each location's subtotal and its groups' subtotals
// (the "location subtotal" and "group subtotal" rows, in the report's total
// column) and, for more than one location, the grand total; arcollect's
// shows each director's balance ("director total") and the firm's total.
// Black on white with the figures written beside each bar, so that it reads
// the same on paper.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zt::desk {

// The rows of an RFC 4180 text (CR LF or LF line ends, quoted fields).
std::vector<std::vector<std::string>> parse_csv(std::string_view text);

struct ChartBar {
  std::string label;
  double value;
  bool heading;  // a location's subtotal above its groups
};

// The bars of the chart for the report's CSV; empty when the CSV has no
// totals the chart shows (nothing found, or a header alone).
std::vector<ChartBar> chart_bars(std::string_view report, std::string_view csv);

// The SVG document: title, then one bar per entry.
std::string chart_svg(const std::string& title, const std::string& subtitle, const std::vector<ChartBar>& bars);

}  // namespace zt::desk
