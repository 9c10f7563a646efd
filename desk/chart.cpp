/*
 * Turns the CSV text of a run into an SVG bar chart in stages that share no state. parse_csv
 * splits the text into rows, chart_bars picks the subtotal and total rows by their Kind and puts
 * them in drawing order, and chart_svg draws the bars in the order it is given. Columns are looked
 * up by header name, so their positions may differ between reports. A cell missing from a short
 * row reads as empty text or zero.
 */
#include "desk/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zt::desk {

namespace {

std::string xml_text(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // Drops control characters, line ends among them. The cast keeps the bytes of UTF-8 text,
        // which a signed char would turn negative and so lose.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

// "1,234,567.89" (a minus sign in front when negative).
std::string money(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", std::fabs(v));
  std::string digits(buf);
  size_t point = digits.find('.');
  std::string whole = digits.substr(0, point), out;
  for (size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in wherever the digits left are a multiple of three: "1234567" gets one at i =
    // 1 and one at i = 4.
    if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
    out += whole[i];
  }
  // An amount that rounds to zero gets no minus sign, so -0.004 gives "0.00".
  return (v < 0 && std::fabs(v) >= 0.005 ? "-" : "") + out + digits.substr(point);
}

int column(const std::vector<std::string>& header, std::string_view name) {
  for (size_t i = 0; i < header.size(); ++i)
    if (header[i] == name) return static_cast<int>(i);
  return -1;
}

// The summary report's total column: "Total", or vestrasales' "Sales Total (1110)".
int total_column(const std::vector<std::string>& header) {
  int c = column(header, "Total");
  if (c >= 0) return c;
  for (size_t i = 0; i < header.size(); ++i)
    if (header[i].rfind("Sales Total", 0) == 0) return static_cast<int>(i);
  return -1;
}

// An empty cell or a missing column counts as 0. strtod stops at the first character that is no
// part of a number, so the cells must come without thousands separators: "1,234" would read as 1.
double amount(const std::vector<std::string>& row, int c) {
  if (c < 0 || static_cast<size_t>(c) >= row.size()) return 0;
  return std::strtod(row[c].c_str(), nullptr);
}

std::string field(const std::vector<std::string>& row, int c) {
  return c >= 0 && static_cast<size_t>(c) < row.size() ? row[c] : std::string();
}

}  // namespace

std::vector<std::vector<std::string>> parse_csv(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string f;
  // `any` records that a row has begun even while the field is still empty. Text ending in "a,"
  // thus keeps its empty last field, while text ending in a line end adds no extra row.
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // The doubled quote must be tested before the single one, or the first of the pair would
      // close the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        f += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        f += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',') {
      row.push_back(std::move(f));
      // A moved-from string has no specified content, so it is cleared before the next field.
      f.clear();
      any = true;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(std::move(f));
      f.clear();
      rows.push_back(std::move(row));
      row.clear();
      any = false;
    } else {
      f += c;
      any = true;
    }
  }
  if (any || !f.empty()) {
    row.push_back(std::move(f));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ChartBar> chart_bars(std::string_view report, std::string_view csv) {
  std::vector<ChartBar> bars;
  auto rows = parse_csv(csv);
  if (rows.size() < 2) return bars;
  const std::vector<std::string>& header = rows[0];
  const int kind = column(header, "Kind");
  if (kind < 0) return bars;
  if (report == "arcollect") {
    const int director = column(header, "Director"), balance = column(header, "Balance");
    // The firm's total is held back because it is shown only beside two or more directors; with
    // one it would repeat that director's bar.
    std::vector<ChartBar> firm;
    for (size_t i = 1; i < rows.size(); ++i) {
      const std::string k = field(rows[i], kind);
      if (k == "director total") bars.push_back({field(rows[i], director), amount(rows[i], balance), false});
      if (k == "firm total") firm.push_back({"Total for firm", amount(rows[i], balance), true});
    }
    if (bars.size() > 1) bars.insert(bars.end(), firm.begin(), firm.end());
    return bars;
  }
  const int total = total_column(header);
  const int loc = column(header, "Location"), loc_name = column(header, "Location Name"),
            group = column(header, "Group");
  if (total < 0) return bars;
  // A location's groups come before its subtotal in the file; the chart
  // shows the subtotal above them.
  std::vector<ChartBar> groups, grand;
  int locations = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::string k = field(rows[i], kind);
    if (k == "grand total") grand.push_back({"Grand total", amount(rows[i], total), true});
    if (k == "group subtotal") {
      std::string name = field(rows[i], group);
      groups.push_back({name.empty() ? "(no group)" : name, amount(rows[i], total), false});
    } else if (k == "location subtotal") {
      std::string name = field(rows[i], loc_name);
      if (name.empty()) name = "Location " + field(rows[i], loc);
      bars.push_back({name, amount(rows[i], total), true});
      // Groups collected since the last subtotal belong to this location; clearing them afterwards
      // keeps them out of the next one.
      bars.insert(bars.end(), groups.begin(), groups.end());
      groups.clear();
      ++locations;
    }
  }
  // Groups that no location subtotal followed are still shown.
  bars.insert(bars.end(), groups.begin(), groups.end());
  // With more than one location the grand total closes the chart.
  if (locations > 1) bars.insert(bars.end(), grand.begin(), grand.end());
  return bars;
}

std::string chart_svg(const std::string& title, const std::string& subtitle, const std::vector<ChartBar>& bars) {
  const int width = 900, label_w = 330, bar_x = label_w + 10, value_w = 140;
  const int bar_max = width - bar_x - value_w, row_h = 24, top = 70;
  // Counting at least one row leaves room for the message of an empty chart: 70 + 24 + 20 = 114.
  const int height = top + row_h * static_cast<int>(std::max<size_t>(bars.size(), 1)) + 20;
  double biggest = 0;
  for (const ChartBar& b : bars) biggest = std::max(biggest, std::fabs(b.value));
  char buf[256];
  std::string svg;
  std::snprintf(buf, sizeof buf,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                "font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"13\">\n",
                width, height, width, height);
  svg += buf;
  svg += "<rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += "<text x=\"10\" y=\"26\" font-size=\"18\" font-weight=\"bold\" fill=\"#000000\">" + xml_text(title) +
         "</text>\n";
  svg += "<text x=\"10\" y=\"48\" fill=\"#000000\">" + xml_text(subtitle) + "</text>\n";
  if (bars.empty()) {
    std::snprintf(buf, sizeof buf, "<text x=\"10\" y=\"%d\" fill=\"#000000\">", top + 16);
    svg += std::string(buf) + "No totals to chart.</text>\n";
  }
  int y = top;
  for (const ChartBar& b : bars) {
    // Bars are scaled to the largest absolute value. The room is 900 - 340 - 140 = 420, so with a
    // largest value of 1000 an amount of -250 gets a length of 105. The test for zero avoids a
    // division by zero when each amount is 0.
    int len = biggest > 0 ? static_cast<int>(std::lround(bar_max * std::fabs(b.value) / biggest)) : 0;
    // Negative bars start at the same left edge as the others, so the white fill is what tells
    // them apart.
    const char* fill = b.value < 0 ? "#ffffff" : (b.heading ? "#1f3a5f" : "#7f9cc0");
    std::string label = (b.heading ? "" : "    ") + b.label;
    std::snprintf(buf, sizeof buf, "<text x=\"%d\" y=\"%d\" text-anchor=\"end\" fill=\"#000000\"%s xml:space=\"preserve\">",
                  label_w, y + 16, b.heading ? " font-weight=\"bold\"" : "");
    svg += buf + xml_text(label) + "</text>\n";
    std::snprintf(buf, sizeof buf,
                  "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\" stroke=\"#000000\" "
                  "stroke-width=\"1\"/>\n",
                  bar_x, y + 4, std::max(len, 1), row_h - 8, fill);
    svg += buf;
    std::snprintf(buf, sizeof buf, "<text x=\"%d\" y=\"%d\" fill=\"#000000\">", bar_x + std::max(len, 1) + 6, y + 16);
    svg += buf + xml_text(money(b.value)) + "</text>\n";
    y += row_h;
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace zt::desk
