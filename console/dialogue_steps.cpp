/*
 * Builds the table of questions and options that describes each kind of report. Small builders
 * each return one step, dialogue_steps puts them in order for the program's kind and flags, and
 * the other two functions derive the flat option list and the printed form from that. No state is
 * kept: each call builds the steps anew, and the texts are string literals.
 */
#include "console/dialogue_steps.h"

namespace zt {

namespace {

// Each option lists name, value form, text and contradicted option, in that order. The two flags
// name each other, so a change of one name must be made in both places.
DialogueStep ar_step() {
  return {StepKind::kAlways,
          {"Scan prior AR records for sales information?  Y adds the A/R lines."},
          {{"ar", "", "scan the prior A/R records: the period's A/R transactions are listed", "no-ar"},
           {"no-ar", "", "no A/R transactions (the default)", "ar"}}};
}

DialogueStep counselor_step() {
  return {StepKind::kAlways,
          {"Counselor: the director's initials and Enter, or Enter alone for all."},
          {{"counselor", "XXX|all", "one counselor's initials, or all (the default)", ""}}};
}

DialogueStep location_step() {
  return {StepKind::kAlways,
          {"Location: a number and Enter, or Enter alone for all locations."},
          {{"location", "N|all", "one location of the firm, or all (the default)", ""}}};
}

// Five options share this one question. The last field is empty in all of them, so the table
// itself does not say which may be combined.
DialogueStep period_step() {
  return {StepKind::kAlways,
          {"Period: M, Q, Y or R; then month (1-12) or quarter (1-4), Enter, and the",
           "year's last two digits, Enter; or R: first and last date as MM/DD/YY."},
          {{"month", "YYYY-MM|last", "the period: a month, or the last whole month before today", ""},
           {"quarter", "YYYY-Qn|last", "the period: a quarter (Q1 to Q4), or the last whole quarter", ""},
           {"year", "YYYY|last", "the period: a year, or the last whole year", ""},
           {"from", "YYYY-MM-DD", "the period: from this day ...", ""},
           {"to", "YYYY-MM-DD", "... to this day, both included", ""}}};
}

DialogueStep detail_step() {
  return {StepKind::kAlways,
          {"D (or Enter) for a line per sale, S for the totals only."},
          {{"detail", "", "a line per sale (the default)", "summary"},
           {"summary", "", "the totals only", "detail"}}};
}

// The first option picks the entry, the second redirects that entry's bytes; neither excludes the
// other here.
DialogueStep printer_step() {
  return {StepKind::kAlways,
          {"P prints on the printer shown, F2 chooses another."},
          {{"printer", "N", "entry N (1-5) of the workstation's printer list (default: the one shown)", ""},
           {"output", "PORT",
            "where that printer's bytes go instead of its port, as in ZTLPT1: a file, a device, |command, "
            "pdf:FILE, text:FILE",
            ""}}};
}

// Has text for the operator but no options, so it adds nothing to program_option_specs.
DialogueStep gathering_step() {
  return {StepKind::kAlways,
          {"While the accounts are gathered, any key asks whether to go on:",
           "N prints what was gathered so far."},
          {}};
}

DialogueStep statistics_step() {
  return {StepKind::kAlways,
          {"After the totals: Y prints the statistics (sales profile), N ends."},
          {{"statistics", "", "print the statistics (sales profile) after the totals", "no-statistics"},
           {"no-statistics", "", "no statistics (the default)", "statistics"}}};
}

// Its place in the list is not its place in a run, since the question comes up only when a record
// is missing.
DialogueStep create_missing_step() {
  return {StepKind::kOccasional,
          {"A case without its detail record: Y creates an empty one and goes on."},
          {{"create-missing", "", "create an empty case detail record where one is missing, and go on",
            "no-create-missing"},
           {"no-create-missing", "", "leave a missing case detail record missing (the default)",
            "create-missing"}}};
}

// The terminal text is empty because the operator is never asked; only the option exists.
DialogueStep csv_step() {
  return {StepKind::kNoQuestion,
          {},
          {{"csv", "PATH", "also write the report's rows as a CSV file (as ZTCSV does)", ""}}};
}

}  // namespace

std::vector<DialogueStep> dialogue_steps(const ProgramDescription& p) {
  std::vector<DialogueStep> steps;
  switch (p.kind) {
    case ProgramKind::kTool:
      // Returns before the shared steps at the end are added, so a tool does not even get --csv.
      return steps;
    case ProgramKind::kCollectionReport:
      steps = {counselor_step(), location_step(), printer_step(), gathering_step()};
      break;
    case ProgramKind::kSummaryReport:
      // The order of these calls is the order of the questions and of the option list. With both
      // flags set a summary report has 8 steps and 17 options; with neither, 6 steps and 13
      // options.
      if (p.asks_ar_scan) steps.push_back(ar_step());
      steps.push_back(location_step());
      steps.push_back(period_step());
      if (p.asks_detail) steps.push_back(detail_step());
      steps.push_back(printer_step());
      steps.push_back(statistics_step());
      break;
  }
  // Shared by both kinds of report, and last because neither step has a fixed place among the
  // questions.
  steps.push_back(create_missing_step());
  steps.push_back(csv_step());
  return steps;
}

std::vector<OptionSpec> program_option_specs(const ProgramDescription& p) {
  std::vector<OptionSpec> all;
  // The copied options hold pointers to string literals, so they stay valid after the temporary
  // steps are gone.
  for (const DialogueStep& s : dialogue_steps(p)) all.insert(all.end(), s.options.begin(), s.options.end());
  return all;
}

std::string option_form(const OptionSpec& o) {
  std::string form = std::string("--") + o.name;
  // A flag such as detail has an empty value and stays "--detail", without a trailing space.
  if (o.takes_value()) form += std::string(" ") + o.value;
  return form;
}

}  // namespace zt
