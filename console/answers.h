// Answers given in advance to the dialogue's questions: a run started with
// command-line options has no operator and no terminal.  The options are
// turned into the keys each question would be answered with, and the same
// dialogue steps read them through the keyboard routines, so one run
// sequence serves the operator and the command line alike.
//
// Every step that reads an answer first names its question (`ask`).  With
// an operator nothing changes.  Without one the console backend hands that
// question's keys to the reads that follow, and:
//   - a question with no answer ends the run (usage error, status 2) with
//     a message naming the option that answers it;
//   - a question asked again after its answer was read (the step refused
//     it: a location the firm does not have) ends the run the same way,
//     quoting what the screen says is valid;
//   - a key read that no question announced ends the run with status 1
//     after the message rows (what the operator would have read) are
//     written to standard error;
//   - no key is ever waiting, so printing never pauses;
//   - the standard message routine (show_error) writes its text to
//     standard error as one line and goes on without waiting.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zt {

enum class Question : int {
  kArScan,          // "Do you want to scan prior AR records ...? (Y/N)"
  kLocation,        // "Enter the location number: "
  kPeriodType,      // M, Q, Y or R
  kPeriodNumber,    // the month (1-12) or the quarter (1-4)
  kYear,            // the year's last two digits
  kStartDate,       // the first day of a range
  kEndDate,         // the last day of a range
  kDetail,          // "Include Sales Detail or Summary Only? (D/S)"
  kPrinter,         // "P to print, F2 for new printer."
  kStatistics,      // "Do you want statistics? (Y/N)"
  kCreateMissing,   // "Create one and proceed? (Y/N)"
  kCounselor,       // arcollect: a counselor's initials
  kPrinterFault,    // "Printer error...fix it and press any key ..."
};

// One question's answer: the keys that give it and, where the typed form
// loses something (a four-digit year, a whole date), the exact value the
// step takes instead of completing what was typed.
struct Answer {
  std::vector<int> keys;
  int32_t exact = 0;   // full year, or packed date; 0: what the keys say
  std::string given;   // how the command line gave it ("--location 9")
  bool every_time = false;  // answers the question each time it is asked
};

struct DialogueAnswers {
  std::string program;  // "pnsales", the first word of every message
  std::string usage;    // the usage line, repeated after a usage error
  std::map<Question, Answer> answers;
  // The option that answers a question that has none here ("--month,
  // --quarter, --year or --from and --to").
  std::map<Question, std::string> options;
};

// Makes the next console_start run without an operator on these answers.
void set_dialogue_answers(DialogueAnswers answers);
// True when the console runs on answers given in advance.
bool console_unattended();

// Names the question the following key reads answer.  Without an
// operator it hands them its keys, or ends the run as described above.
void ask(Question q);
// The exact value of the answer the question was given in advance (full
// year, packed date), or 0: with an operator, or when the keys say it all.
int32_t exact_answer(Question q);

// Writes one line of the operator's messages to standard error when there
// is no operator; does nothing otherwise.
void log_unattended(std::string_view text);

}  // namespace zt
