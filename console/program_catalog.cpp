/*
 * Keeps one constant table of ten program descriptions and answers two queries on it: the whole
 * table as a span, or a single row by its name. Both point into the same static data, so nothing
 * is copied or freed and the results stay good while the program runs. The rows are fixed at
 * compile time, so neither query needs any set-up.
 */
#include "console/program_catalog.h"

#include <array>

namespace zt {

namespace {

// Each row fills the struct by position, so the two bools must stay in the order AR scan, then
// detail; swapped, they would still compile. For example, vestrasales has true, false: the scan
// question without the detail one. Change the size with the rows: one row too many does not
// compile, while one too few leaves a last entry with a null name, which find_program would
// compare against. A text with no value is "" and not null.
constexpr std::array<ProgramDescription, 10> kPrograms{{
    {"pnsales", "the preneed sales summary report, with the state sales-tax rules", ProgramKind::kSummaryReport,
     "Preneed sales summary", false, true, "SALES.DAT (11 lines) and SALES.HST",
     "prints the preneed sales summary: one line per preneed contract, by location and sales group, with group "
     "and location subtotals, averages, proportions of the subtotal, a grand total and, for all locations, a "
     "block of location totals.  The two sales tax columns follow the rules of the location's state (TN, NC, "
     "CT, IL or the general rules).",
     ""},
    {"pnmerch", "the preneed merchandise summary report (sale, cost, gross margin)", ProgramKind::kSummaryReport,
     "Preneed merchandise summary", false, true, "MERCH.DAT (6 lines) and MERCH.HST",
     "prints one line per preneed contract with the sale and the cost of its merchandise in five categories "
     "(casket, alternative container, vault, clothing, other merchandise), the merchandise total and the gross "
     "margin in per cent.",
     ""},
    {"pnservice", "the preneed service income summary report", ProgramKind::kSummaryReport,
     "Preneed service income summary", false, true, "SRVCE.DAT (12 lines) and SRVCE.HST",
     "prints one line per preneed contract with its service income in the twelve columns set by SRVCE.DAT "
     "(packaged funerals, services of staff, preparation, use of facilities, motor equipment and the total).",
     ""},
    {"vestrasales", "the at-need sales summary report, optionally with the period's A/R transactions",
     ProgramKind::kSummaryReport, "At-need sales summary (Vestra)", true, false,
     "VESTRA.DAT (18 lines) and VESTRA.HST",
     "prints the at-need sales of the period in eighteen general-ledger columns on 234-column paper, always "
     "with detail lines, optionally with the period's A/R transactions under their cases or in \"From A/R "
     "records...\" sections.",
     ""},
    {"cashadv", "the at-need cash advance summary report, optionally with A/R transactions",
     ProgramKind::kSummaryReport, "At-need cash advance summary", true, true, "CSHDV.DAT (12 lines) and CSHDV.HST",
     "prints the cash advances of the period's at-need cases in twelve columns on 154-column paper, optionally "
     "with the period's A/R transactions.",
     ""},
    {"srvincome", "the at-need service income summary report, optionally with A/R transactions",
     ProgramKind::kSummaryReport, "At-need service income summary", true, true,
     "SRVCE.DAT (12 lines) and SRVCE.HST",
     "prints the service income of the period's at-need cases in the twelve columns of SRVCE.DAT (shared with "
     "pnservice) on 154-column paper, optionally with the period's A/R transactions.",
     ""},
    {"arcollect", "the accounts receivable collection report", ProgramKind::kCollectionReport,
     "Accounts receivable collection", false, false, "",
     "prints every funeral case whose customer account has a balance other than zero, one page per funeral "
     "director who arranged it, with the name, the payor, the case date, the balance, the last payment and its "
     "date, the account number and the payor's phone, and the case's notes; a total per director and, with "
     "more than one director, a page of the directors' totals and the firm's.  The accounts are gathered into "
     "the sort file fdsort.tmp in ZTARPT for the run.",
     "One page per funeral director; every account with a balance."},
    {"ztutil", "the data utility of the funeral home office reports", ProgramKind::kTool, "", false, false, "", "",
     ""},
    {"helper", "the help program of the funeral home office reports", ProgramKind::kTool, "", false, false, "", "",
     ""},
    {"ztdesk", "the report desk: the firm's reports in the office's browsers", ProgramKind::kTool, "", false, false,
     "", "", ""},
}};

}  // namespace

// The order is that of the rows above, and the length of 10 counts the three tools as well as the
// seven reports.
std::span<const ProgramDescription> package_programs() { return kPrograms; }

const ProgramDescription* find_program(std::string_view name) {
  for (const ProgramDescription& p : kPrograms) {
    // The comparison takes the whole name and its case: "pnsales" finds the first row, while
    // "PNSALES" and "pnsale" find none.
    if (name == p.name) return &p;
  }
  // An unknown name ends here, so a caller must test the result before using it.
  return nullptr;
}

}  // namespace zt
