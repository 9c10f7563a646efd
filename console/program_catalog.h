// The package's programs: the one list of them, and for each report its
// dialogue as data.  The command line (console/command_line.h), --help, the
// manual pages and the help program's pages are all made from these
// descriptions, so that a question is described in one place.
#pragma once

#include <span>
#include <string_view>

namespace zt {

enum class ProgramKind {
  kSummaryReport,     // the period summary reports (engine/run)
  kCollectionReport,  // arcollect
  kTool,              // ztutil, helper
};

struct ProgramDescription {
  const char* name;       // "pnsales"
  const char* summary;    // one line: "the preneed sales summary report, ..."
  ProgramKind kind;
  const char* report;     // the help page's title: "Preneed sales summary"
  bool asks_ar_scan;      // "Do you want to scan prior AR records ...?" first
  bool asks_detail;       // "Include Sales Detail or Summary Only?"
  const char* definitions;  // the report definition files ("SALES.DAT (11 lines), SALES.HST")
  const char* description;  // what the report prints, for the manual page ("" for a tool)
  const char* help_note;    // a last line for the help page, or ""
};

// Every binary of the package, the reports first in the order of the
// manual, then ztutil and helper.
std::span<const ProgramDescription> package_programs();

// The program of that name, or nullptr.
const ProgramDescription* find_program(std::string_view name);

}  // namespace zt
