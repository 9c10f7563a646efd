#include "console/program_catalog.h"

#include <array>

namespace zt {

namespace {

constexpr std::array<ProgramDescription, 9> kPrograms{{
    {"pnsales", "the preneed sales summary report, with the state sales-tax rules",
     ProgramKind::kSummaryReport, "Preneed sales summary", false, true, "SALES.DAT (11 lines), SALES.HST"},
    {"pnmerch", "the preneed merchandise summary report (sale, cost, gross margin)",
     ProgramKind::kSummaryReport, "Preneed merchandise summary", false, true, "MERCH.DAT (6 lines), MERCH.HST"},
    {"pnservice", "the preneed service income summary report", ProgramKind::kSummaryReport,
     "Preneed service income summary", false, true, "SRVCE.DAT (12 lines), SRVCE.HST"},
    {"vestrasales", "the at-need sales summary report, optionally with the period's A/R transactions",
     ProgramKind::kSummaryReport, "At-need sales summary (Vestra)", true, false,
     "VESTRA.DAT (18 lines), VESTRA.HST"},
    {"cashadv", "the at-need cash advance summary report, optionally with A/R transactions",
     ProgramKind::kSummaryReport, "At-need cash advance summary", true, true, "CSHDV.DAT (12 lines), CSHDV.HST"},
    {"srvincome", "the at-need service income summary report, optionally with A/R transactions",
     ProgramKind::kSummaryReport, "At-need service income summary", true, true,
     "SRVCE.DAT (12 lines), SRVCE.HST"},
    {"arcollect", "the accounts receivable collection report", ProgramKind::kCollectionReport,
     "Accounts receivable collection", false, false, ""},
    {"ztutil", "the data utility of the funeral home office reports", ProgramKind::kTool, "", false, false, ""},
    {"helper", "the help program of the funeral home office reports", ProgramKind::kTool, "", false, false, ""},
}};

}  // namespace

std::span<const ProgramDescription> package_programs() { return kPrograms; }

const ProgramDescription* find_program(std::string_view name) {
  for (const ProgramDescription& p : kPrograms) {
    if (name == p.name) return &p;
  }
  return nullptr;
}

}  // namespace zt
