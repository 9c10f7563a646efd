/*
 * Turns the package's program list into a catalog of reports and checks a run's JSON options
 * against the entry of the report asked for. One pass over the options yields two parallel
 * results: a normalized JSON object with the defaults filled in, and the matching command-line
 * arguments. The catalog's flags decide both which option names are accepted and which are offered
 * to a client with their defaults. The normalized object, not the client's own, is what the
 * one-line description of a run expects.
 */
#include "desk/report_catalog.h"

#include <cstdio>
#include <set>

#include "console/program_catalog.h"

namespace zt::desk {

namespace {

using nlohmann::json;

// The reports of the package's one list, each with the choices its dialogue
// asks: every report a location; the summary reports a period, statistics
// and (most) detail or summary; the at-need ones the A/R question;
// arcollect a counselor; all of them the answer for a missing case detail.
std::vector<ReportEntry> make_catalog() {
  std::vector<ReportEntry> out;
  for (const ProgramDescription& p : package_programs()) {
    // Tools never enter the catalog, so find_report answers null for their names.
    if (p.kind == ProgramKind::kTool) continue;
    const bool summary = p.kind == ProgramKind::kSummaryReport;
    // Filled by position, so the values must keep the order of ReportEntry's fields. A summary
    // report gets the period and statistics choices; any other report gets the counselor choice
    // instead.
    out.push_back({p.name, p.report, true, summary, p.asks_detail, p.asks_ar_scan, summary, !summary, true,
                   summary ? "Totals by location and group" : "Balances by director"});
  }
  return out;
}

// An empty text is refused, as number() would read it as 0.
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Expects digits only, and few enough for an int: callers check with all_digits first and pass at
// most four. "07" gives 7.
int number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

bool valid_year(std::string_view y) { return y.size() == 4 && all_digits(y) && number(y) >= 1900; }

// 2024 and 2000 are leap years, 1900 is not.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// "YYYY-MM-DD" of a day that exists.
bool valid_date(std::string_view d) {
  // The length test comes first: it keeps the fixed positions read here and below inside the text.
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
  std::string_view y = d.substr(0, 4), m = d.substr(5, 2), day = d.substr(8, 2);
  if (!valid_year(y) || !all_digits(m) || !all_digits(day)) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int mm = number(m), dd = number(day);
  // The month must be in range before it indexes kDays.
  if (mm < 1 || mm > 12 || dd < 1) return false;
  // For 2024-02-29 the last day is 28 + 1 = 29 and the date passes; for 2023-02-29 it stays 28 and
  // the date is refused.
  int last = kDays[mm - 1] + (mm == 2 && leap(number(y)) ? 1 : 0);
  return dd <= last;
}

bool valid_month(std::string_view v) {
  // "last" is accepted as it stands and handed on as a word; no month is worked out here.
  if (v == "last") return true;
  return v.size() == 7 && v[4] == '-' && valid_year(v.substr(0, 4)) && all_digits(v.substr(5, 2)) &&
         number(v.substr(5, 2)) >= 1 && number(v.substr(5, 2)) <= 12;
}

bool valid_quarter(std::string_view v) {
  if (v == "last") return true;
  // In "2024-Q3" the text at 4 is "-Q" and the digit at 6 is the quarter, from 1 to 4.
  return v.size() == 7 && v.substr(4, 2) == "-Q" && valid_year(v.substr(0, 4)) && v[6] >= '1' && v[6] <= '4';
}

bool valid_year_choice(std::string_view v) { return v == "last" || valid_year(v); }

// Counselor initials: "all", or one to three letters and digits (upper-cased).
bool counselor_value(const std::string& v, std::string* out) {
  // Only the lower-case word means every counselor; "ALL" goes through the loop below and passes
  // as three initials.
  if (v == "all") {
    *out = v;
    return true;
  }
  if (v.empty() || v.size() > 3) return false;
  out->clear();
  for (char c : v) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!ok) return false;
    *out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return true;
}

// Always answers false, so a check can set its message and return in one statement.
bool fail(std::string* error, std::string text) {
  *error = std::move(text);
  return false;
}

// A true/false choice: a JSON boolean only.
bool flag(const json& options, const char* name, bool fallback, bool* out, std::string* error) {
  auto it = options.find(name);
  // A missing choice is no error and takes the fallback; a present one of another type, such as 1
  // or "true", is refused.
  if (it == options.end()) {
    *out = fallback;
    return true;
  }
  if (!it->is_boolean()) return fail(error, std::string("\"") + name + "\" takes true or false");
  *out = it->get<bool>();
  return true;
}

}  // namespace

const std::vector<ReportEntry>& report_catalog() {
  // Built on the first call and kept until the process ends, so the pointers find_report hands out
  // stay valid.
  static const std::vector<ReportEntry> catalog = make_catalog();
  return catalog;
}

const ReportEntry* find_report(std::string_view name) {
  for (const ReportEntry& r : report_catalog())
    if (name == r.name) return &r;
  return nullptr;
}

std::vector<std::string> report_names() {
  std::vector<std::string> names;
  for (const ReportEntry& r : report_catalog()) names.emplace_back(r.name);
  return names;
}

bool check_run_choices(const ReportEntry& report, const json& options, int location_count, RunChoices* out,
                       std::string* error) {
  if (!options.is_object()) return fail(error, "\"options\" must be an object");
  std::set<std::string> allowed;
  if (report.location) allowed.insert("location");
  if (report.period) allowed.insert({"month", "quarter", "year", "from", "to"});
  if (report.detail) allowed.insert({"detail", "summary"});
  if (report.ar) allowed.insert("ar");
  if (report.statistics) allowed.insert("statistics");
  if (report.counselor) allowed.insert("counselor");
  if (report.create_missing) allowed.insert("create-missing");
  // A name the report does not ask for is refused rather than ignored: "month" sent to a report
  // without a period fails here.
  for (auto it = options.begin(); it != options.end(); ++it) {
    if (!allowed.count(it.key())) {
      std::string key = it.key().size() > 40 ? it.key().substr(0, 40) + "..." : it.key();
      // The name is shown as JSON text: a quote or a line end in it stays visible and harmless.
      return fail(error, json(key).dump() + " is not a choice of " + report.name);
    }
  }

  // Choices are gathered in a local and moved to *out only at the end, so a refused request leaves
  // *out as it was.
  RunChoices c;
  c.report = report.name;
  // o and a refer into c; what is added to them below becomes part of the result.
  json& o = c.options;
  o = json::object();
  std::vector<std::string>& a = c.args;

  if (report.location) {
    // 0 stands for all locations and -1 for a refused value, whichever JSON type it came in.
    c.location = 0;
    if (auto it = options.find("location"); it != options.end()) {
      if (it->is_number_integer()) {
        // Compared as long long before narrowing, so a huge number cannot wrap into a valid
        // location.
        long long n = it->get<long long>();
        c.location = n >= 1 && n <= location_count ? static_cast<int>(n) : -1;
      } else if (it->is_string()) {
        std::string v = it->get<std::string>();
        // "all" keeps the 0 set above. With three locations "02" gives 2, while "0" and "4" become
        // -1 on the next line.
        if (v != "all") c.location = v.size() <= 2 && all_digits(v) ? number(v) : -1;
        if (v != "all" && (c.location < 1 || c.location > location_count)) c.location = -1;
      } else {
        c.location = -1;
      }
      if (c.location < 0)
        return fail(error, "\"location\" must be all or a location of the firm (1 to " +
                               std::to_string(location_count) + ")");
    }
    // Kept as a number or the word "all"; describe_choices tells the two apart by type.
    o["location"] = c.location == 0 ? json("all") : json(c.location);
    a.push_back("--location");
    a.push_back(c.location == 0 ? "all" : std::to_string(c.location));
  }

  if (report.period) {
    // "to" is not counted, so a "from" and "to" pair counts as one period, and "from" with "month"
    // as two.
    int given = 0;
    for (const char* k : {"month", "quarter", "year", "from"})
      if (options.contains(k)) ++given;
    if (options.contains("to") && !options.contains("from"))
      return fail(error, "\"to\" needs \"from\"");
    if (given == 0) return fail(error, "a period is needed: \"month\", \"quarter\", \"year\" or \"from\" and \"to\"");
    if (given > 1) return fail(error, "one period only: \"month\", \"quarter\", \"year\" or \"from\" and \"to\"");
    auto text = [&](const char* k) -> std::string {
      const json& v = options.at(k);
      // A value that is not a string becomes a text that fails each period check, so the wrong
      // type gets the same message as a wrong format.
      return v.is_string() ? v.get<std::string>() : std::string("\x01");  // never valid
    };
    if (options.contains("month")) {
      std::string v = text("month");
      if (!valid_month(v)) return fail(error, "\"month\" must be YYYY-MM or last");
      o["month"] = v;
      a.insert(a.end(), {"--month", v});
    } else if (options.contains("quarter")) {
      std::string v = text("quarter");
      if (!valid_quarter(v)) return fail(error, "\"quarter\" must be YYYY-Qn (n from 1 to 4) or last");
      o["quarter"] = v;
      a.insert(a.end(), {"--quarter", v});
    } else if (options.contains("year")) {
      // A year may also come as a JSON number: 2024 and "2024" both end up as the text "2024".
      std::string v = options.at("year").is_number_integer() ? std::to_string(options.at("year").get<long long>())
                                                             : text("year");
      if (!valid_year_choice(v)) return fail(error, "\"year\" must be YYYY or last");
      o["year"] = v;
      a.insert(a.end(), {"--year", v});
    } else {
      if (!options.contains("to")) return fail(error, "\"from\" needs \"to\"");
      std::string f = text("from"), t = text("to");
      if (!valid_date(f)) return fail(error, "\"from\" must be a date YYYY-MM-DD");
      if (!valid_date(t)) return fail(error, "\"to\" must be a date YYYY-MM-DD");
      // Both dates are zero-padded, year first, so comparing them as text compares them in time.
      // Equal dates pass and make a period of one day.
      if (t < f) return fail(error, "\"to\" is before \"from\"");
      o["from"] = f;
      o["to"] = t;
      a.insert(a.end(), {"--from", f, "--to", t});
    }
  }

  if (report.detail) {
    bool detail = true, summary = false;
    if (!flag(options, "detail", true, &detail, error) || !flag(options, "summary", false, &summary, error))
      return false;
    // When both are given they must be opposites: two trues or two falses are refused.
    if (options.contains("detail") && options.contains("summary") && detail == summary)
      return fail(error, "\"detail\" and \"summary\" disagree");
    // "summary": true alone has to override the detail default. "detail": false alone also ends in
    // --summary, and "summary": false alone leaves detail on.
    if (summary) detail = false;
    o["detail"] = detail;
    a.push_back(detail ? "--detail" : "--summary");
  }
  if (report.ar) {
    bool v = false;
    if (!flag(options, "ar", false, &v, error)) return false;
    o["ar"] = v;
    // Either answer is passed as an argument, so the program gets an explicit --no-ar even when
    // the client left the choice out.
    a.push_back(v ? "--ar" : "--no-ar");
  }
  if (report.counselor) {
    std::string v = "all";
    if (auto it = options.find("counselor"); it != options.end()) {
      if (!it->is_string() || !counselor_value(it->get<std::string>(), &v))
        return fail(error, "\"counselor\" must be all or a counselor's initials (up to three letters)");
    }
    o["counselor"] = v;
    a.insert(a.end(), {"--counselor", v});
  }
  if (report.statistics) {
    bool v = false;
    if (!flag(options, "statistics", false, &v, error)) return false;
    o["statistics"] = v;
    a.push_back(v ? "--statistics" : "--no-statistics");
  }
  if (report.create_missing) {
    bool v = false;
    if (!flag(options, "create-missing", false, &v, error)) return false;
    o["create-missing"] = v;
    a.push_back(v ? "--create-missing" : "--no-create-missing");
  }
  *out = std::move(c);
  return true;
}

// The defaults given here repeat the fallbacks of check_run_choices; change them together, or a
// client is shown one default while another is applied.
json report_choices_json(const ReportEntry& r) {
  json choices = json::array();
  auto add = [&](const char* name, const char* label, json def) {
    choices.push_back({{"name", name}, {"label", label}, {"default", std::move(def)}});
  };
  if (r.location) add("location", "Location", "all");
  // The nested braces make the object {"month": "last"}, since one period choice covers several
  // option names. It is only a proposal: check_run_choices refuses options without a period.
  if (r.period) add("period", "Period", {{"month", "last"}});
  if (r.detail) add("detail", "Detail lines (or totals only)", true);
  if (r.ar) add("ar", "Scan prior A/R records for sales information", false);
  if (r.counselor) add("counselor", "Counselor's initials", "all");
  if (r.statistics) add("statistics", "Statistics", false);
  if (r.create_missing) add("create-missing", "Create a missing case detail and proceed", false);
  return {{"name", r.name}, {"title", r.title}, {"chart", r.chart}, {"choices", choices}};
}

// Expects the options as check_run_choices normalized them: a year still held as a number would
// make get throw, and "from" is read together with "to". Month 2024-03, location 2 and detail true
// give "month 2024-03, location 2, detail".
std::string describe_choices(const json& o) {
  std::string out;
  auto add = [&](const std::string& s) {
    if (!out.empty()) out += ", ";
    out += s;
  };
  if (o.contains("month")) add("month " + o["month"].get<std::string>());
  if (o.contains("quarter")) add("quarter " + o["quarter"].get<std::string>());
  if (o.contains("year")) add("year " + o["year"].get<std::string>());
  if (o.contains("from")) add(o["from"].get<std::string>() + " to " + o["to"].get<std::string>());
  if (o.contains("location"))
    add(o["location"].is_string() ? "all locations" : "location " + std::to_string(o["location"].get<int>()));
  if (o.contains("counselor"))
    add(o["counselor"] == "all" ? "all counselors" : "counselor " + o["counselor"].get<std::string>());
  if (o.contains("detail")) add(o["detail"].get<bool>() ? "detail" : "summary");
  // From here on only a true answer is mentioned; a false or absent one adds nothing.
  if (o.value("ar", false)) add("with A/R records");
  if (o.value("statistics", false)) add("statistics");
  if (o.value("create-missing", false)) add("create missing case details");
  return out;
}

}  // namespace zt::desk
