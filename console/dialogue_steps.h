// The one description of a report's dialogue and its options: each step,
// how the operator answers it at the terminal, and the command-line
// options that answer it instead.  The command line (console/command_line),
// --help, the manual pages and the help program's pages are made from it.
#pragma once

#include <string>
#include <vector>

#include "console/program_catalog.h"

namespace zt {

struct OptionSpec {
  const char* name;   // without the dashes: "location"
  const char* value;  // the value's form, "" for a flag: "N|all"
  const char* text;   // what it answers, and its default
  const char* pair;   // the option it contradicts ("summary" for "detail"), or ""
  bool takes_value() const { return *value != '\0'; }
};

enum class StepKind {
  kAlways,      // asked at every run, in this order
  kOccasional,  // asked only when it arises (a case without its detail record)
  kNoQuestion,  // options that answer no question (the CSV file)
};

struct DialogueStep {
  StepKind kind;
  // How the operator answers at the terminal: one sentence, in lines of at
  // most 70 characters ("" for kNoQuestion).
  std::vector<std::string> terminal;
  std::vector<OptionSpec> options;
};

// The steps of the program's dialogue; none for a tool.
std::vector<DialogueStep> dialogue_steps(const ProgramDescription& program);

// Every option of the program, in the order of its dialogue.
std::vector<OptionSpec> program_option_specs(const ProgramDescription& program);

// "--location N|all"
std::string option_form(const OptionSpec& option);

}  // namespace zt
