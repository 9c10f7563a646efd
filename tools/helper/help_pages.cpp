/*
 * Builds the help text for a program name as a title and a list of lines, without drawing
 * anything. help_page() chooses between the fixed arcollect page and summary_page(), which fills
 * one shared layout from a row of kSummaryReports. Both kinds of page begin with kKeys and end
 * with kWhereAndStop, so a line added to either block lengthens every page, and the screen has
 * only rows 2 to 23 for them.
 */
#include "tools/helper/help_pages.h"

#include <array>

namespace zt::helper {

namespace {

struct ProgramFacts {
  const char* name;
  const char* report;
  bool asks_ar_scan;  // "Do you want to scan prior AR records ...?" first
  bool asks_detail;   // detail or summary
};

constexpr std::array<ProgramFacts, 6> kSummaryReports{{
    {"pnsales", "Preneed sales summary", false, true},
    {"pnmerch", "Preneed merchandise summary", false, true},
    {"pnservice", "Preneed service income summary", false, true},
    {"vestrasales", "At-need sales summary (Vestra)", true, false},
    {"cashadv", "At-need cash advance summary", true, true},
    {"srvincome", "At-need service income summary", true, true},
}};

const std::vector<std::string> kKeys = {
    "Keys",
    "  Enter      accept the answer            F2     choose another printer",
    "  Backspace  step back in a field         P      print on the printer shown",
    "  Left Right Del  move in a date field    F10    today's date in a date field",
    "  Esc, F1    this help                    F3     QUIT",
};

const std::vector<std::string> kWhereAndStop = {
    "",
    "Where the report goes",
    "  To the report printer of the workstation (info.NNN, zt.prn), on its port,",
    "  set by ZTLPT1 to ZTLPT3: a file, a device, |command, pdf:FILE, text:FILE.",
    "",
    "How to stop",
    "  F3 at any prompt ends the run.  Any key while printing pauses; then F3",
    "  aborts the report and any other key goes on.",
};

void append(std::vector<std::string>* to, const std::vector<std::string>& lines) {
  to->insert(to->end(), lines.begin(), lines.end());
}

// With both optional questions the page has 5 key lines, 2 for the heading, 7 of dialogue and 8
// closing lines: 22 in all, which fills rows 2 to 23. One more line would not be shown.
HelpPage summary_page(const ProgramFacts& p, bool known) {
  HelpPage page;
  page.title = std::string(p.name) + " - " + p.report + " report";
  if (!known) page.title = "Help for the summary reports (no page for the program that asked)";
  append(&page.lines, kKeys);
  page.lines.push_back("");
  page.lines.push_back("The dialogue");
  int step = 1;
  // The counter moves only for questions that are listed, so the numbers have no gaps: the detail
  // question is step 3 for pnsales but step 4 for cashadv, where the A/R question comes first.
  auto add = [&](const std::string& text) {
    page.lines.push_back("  " + std::to_string(step++) + ". " + text);
  };
  if (p.asks_ar_scan) add("Scan prior AR records for sales information?  Y adds the A/R lines.");
  add("Location: a number and Enter, or Enter alone for all locations.");
  add("Period: M, Q, Y or R; then month (1-12) or quarter (1-4), Enter, and the");
  // Continues the period step, so it goes in directly and takes no number.
  page.lines.push_back("     year's last two digits, Enter; or R: first and last date as MM/DD/YY.");
  if (p.asks_detail) add("D (or Enter) for a line per sale, S for the totals only.");
  add("P prints on the printer shown, F2 chooses another.");
  add("After the totals: Y prints the statistics (sales profile), N ends.");
  append(&page.lines, kWhereAndStop);
  return page;
}

HelpPage arcollect_page() {
  HelpPage page;
  page.title = "arcollect - Accounts receivable collection report";
  append(&page.lines, kKeys);
  page.lines.push_back("");
  page.lines.push_back("The dialogue");
  page.lines.push_back("  1. Counselor: the director's initials and Enter, or Enter alone for all.");
  page.lines.push_back("  2. Location: a number and Enter, or Enter alone for all locations.");
  page.lines.push_back("  3. P prints on the printer shown, F2 chooses another.");
  page.lines.push_back("  4. While the accounts are gathered, any key asks whether to go on:");
  page.lines.push_back("     N prints what was gathered so far.");
  page.lines.push_back("  One page per funeral director; every account with a balance.");
  append(&page.lines, kWhereAndStop);
  return page;
}

}  // namespace

HelpPage help_page(std::string_view program) {
  if (program == "arcollect") return arcollect_page();
  for (const ProgramFacts& p : kSummaryReports)
    if (program == p.name) return summary_page(p, true);
  // The empty name and report never show, because known = false replaces the title. Both optional
  // questions are listed, since it is not known which of them the caller asks.
  return summary_page(ProgramFacts{"", "", true, true}, false);
}

}  // namespace zt::helper
