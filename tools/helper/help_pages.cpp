/*
 * Builds a help page as plain lines: the fixed key list, the numbered dialogue steps taken from a
 * program's description, then the fixed text on printing and stopping. help_page picks the
 * description, a program's own or a general one, and report_page lays out both alike.
 */
#include "tools/helper/help_pages.h"

#include "console/dialogue_steps.h"
#include "console/program_catalog.h"

namespace zt::helper {

namespace {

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

// The dialogue's steps that every run asks, numbered, from the program's
// description (console/dialogue_steps.h).
void append_steps(std::vector<std::string>* lines, const ProgramDescription& p) {
  // Rows 2 to 23 hold 22 lines. The two fixed blocks take 5 and 8 and this heading 2, which leaves
  // 7 for the steps and the note; helper's draw_page drops what goes beyond.
  lines->push_back("");
  lines->push_back("The dialogue");
  int step = 1;
  for (const DialogueStep& s : dialogue_steps(p)) {
    // A skipped step uses up no number, so the steps shown stay consecutive. A step's further
    // lines are indented to stand under its text.
    if (s.kind != StepKind::kAlways) continue;
    for (size_t i = 0; i < s.terminal.size(); ++i)
      lines->push_back(i == 0 ? "  " + std::to_string(step) + ". " + s.terminal[i] : "     " + s.terminal[i]);
    ++step;
  }
  if (*p.help_note != '\0') lines->push_back(std::string("  ") + p.help_note);
}

HelpPage report_page(const ProgramDescription& p, bool known) {
  HelpPage page;
  page.title = known ? std::string(p.name) + " - " + p.report + " report"
                     : "Help for the summary reports (no page for the program that asked)";
  append(&page.lines, kKeys);
  append_steps(&page.lines, p);
  append(&page.lines, kWhereAndStop);
  return page;
}

}  // namespace

HelpPage help_page(std::string_view program) {
  const ProgramDescription* p = find_program(program);
  // Tools share the general page with unknown names, as they have no report dialogue to describe.
  if (p != nullptr && p->kind != ProgramKind::kTool) return report_page(*p, true);
  // Every question a summary report may ask.
  const ProgramDescription general{"", "", ProgramKind::kSummaryReport, "", true, true, "", "", ""};
  return report_page(general, false);
}

}  // namespace zt::helper
