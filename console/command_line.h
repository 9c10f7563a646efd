// A report's command line: the dialogue's answers given as options, for a
// run without a terminal (cron, scripts, the report desk).
//
//   --location N|all          --month YYYY-MM|last    --quarter YYYY-Qn|last
//   --year YYYY|last          --from YYYY-MM-DD --to YYYY-MM-DD
//   --detail | --summary      --ar | --no-ar          --statistics | --no-statistics
//   --printer N               --output PORT           --counselor XXX|all
//   --create-missing | --no-create-missing            --csv PATH
//
// Each option answers one question of the program's dialogue
// (console/answers.h); a question the dialogue answers by default (Enter)
// may be left out.  Options are written "--name value" or "--name=value".
// Years are given in full; "last" is the last whole month, quarter or year
// before today (ZTCLOCK when set).  Exactly one argument that is not an
// option keeps its old meaning (trace messages) and is only taken alone.
#pragma once

#include <string>
#include <vector>

#include "console/answers.h"
#include "console/program_catalog.h"

namespace zt {

// The one-line usage after "Usage: " ("pnsales [TRACE] | pnsales OPTIONS").
std::string usage_line(const ProgramDescription& program);

// What --help shows after "Usage: ": the usage line, what the program does
// with and without options, the dialogue's steps each with its options,
// the keys, the exit statuses and the environment; lines end in '\n'.
std::string help_usage(const ProgramDescription& program);

// The exit statuses of a report run, shared by --help and the manual page:
// pairs of status and meaning.
struct ExitStatus {
  int status;
  const char* meaning;
};
std::vector<ExitStatus> report_exit_statuses(const ProgramDescription& program);

struct CommandLine {
  bool options = false;   // answers were given: no operator, no terminal
  DialogueAnswers answers;
  std::string output;     // --output: the chosen printer's port value
  std::string csv;        // --csv: the CSV file
};

// Reads argv (argv[0] is the program).  True with *line filled; false
// with a one-line reason in *error naming the option.
bool parse_command_line(const ProgramDescription& program, int argc, char** argv, CommandLine* line,
                        std::string* error);

// For a report's main: parses the command line and, when it gives
// options, sets the answers for the console and the port and CSV
// settings (ZTLPT1..3, ZTCSV) of the run.  A bad command line ends the
// process with status 2 after "<program>: <reason>" and the usage line
// on standard error; nothing has been opened or written then.
void take_command_line(const ProgramDescription& program, int argc, char** argv);

}  // namespace zt
