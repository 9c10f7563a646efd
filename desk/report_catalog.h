// The reports the desk offers and the choices of each one's dialogue, and
// the one place where a run's choices, as a browser or a script sends
// them, become the report program's command line.  Every value is checked
// against what the dialogue accepts before it becomes an option; nothing
// of the request reaches the command line as it came.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zt::desk {

struct ReportEntry {
  const char* name;   // the program: "pnsales"
  const char* title;  // "Preneed sales summary"
  bool location;      // --location N|all
  bool period;        // --month, --quarter, --year, --from/--to
  bool detail;        // --detail / --summary
  bool ar;            // --ar / --no-ar
  bool statistics;    // --statistics / --no-statistics
  bool counselor;     // --counselor XXX|all
  bool create_missing;  // --create-missing / --no-create-missing
  const char* chart;  // what the chart shows
};

// The reports of the package's list of programs, in its order.
const std::vector<ReportEntry>& report_catalog();
const ReportEntry* find_report(std::string_view name);
std::vector<std::string> report_names();

// A run's choices, checked.
struct RunChoices {
  std::string report;
  nlohmann::json options;  // the choices as checked, every default filled in
  int location = 0;        // 0: all locations
  std::vector<std::string> args;  // the program's options, outputs not included
};

// Checks the request's options against the report's dialogue and the
// firm's `location_count` locations.  False with *error (naming the
// option) when a name is unknown, a value is not one the dialogue takes,
// or a question is answered twice; choices the request leaves out take the
// dialogue's defaults.
bool check_run_choices(const ReportEntry& report, const nlohmann::json& options, int location_count,
                       RunChoices* out, std::string* error);

// The report's choices for the pages: each question with its default.
nlohmann::json report_choices_json(const ReportEntry& report);

// "Quarter 1995-Q3, all locations, detail" for the history.
std::string describe_choices(const nlohmann::json& options);

}  // namespace zt::desk
