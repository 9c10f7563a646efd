/*
 * Turns the command line into the key presses and exact values that answer the dialogue's
 * questions, and builds the usage line and help text from the program's option specs and dialogue
 * steps. take_command_line runs a Parser, exits with status 2 on an error, and otherwise sets
 * environment variables and passes the answers to set_dialogue_answers, so it has to run before
 * the console starts. The Parser collects the options into values_ first, then looks for
 * contradictions, and only then builds answers. Without options nothing is set and the dialogue
 * stays on the terminal.
 */
#include "console/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "console/dialogue_steps.h"
#include "platform/clock/time_source.h"
#include "platform/terminal/key_codes.h"
#include "util/dates.h"

namespace zt {

namespace {

constexpr int kFirstYear = 1800;  // the years a stored date can hold
constexpr int kLastYear = 9999;
constexpr int kPrinterEntries = 5;
constexpr int kMaxLocation = 999;  // the location field's three digits
// Used both for the parser's own "no period" error and as the hint ask prints when the period
// question has no answer, so the two name the same options.
constexpr const char* kPeriodOptions = "--month, --quarter, --year or --from and --to";

bool reports(const ProgramDescription& p) { return p.kind != ProgramKind::kTool; }
bool summary(const ProgramDescription& p) { return p.kind == ProgramKind::kSummaryReport; }

// The cast keeps a byte above 127 from becoming a negative key code where char is signed.
std::vector<int> typed(const std::string& text) {
  std::vector<int> keys;
  for (char c : text) keys.push_back(static_cast<unsigned char>(c));
  return keys;
}

// The keys of a typed field closed with Enter. Empty text gives Enter alone, which is how "all"
// counselors is answered.
std::vector<int> field(const std::string& text) {
  std::vector<int> keys = typed(text);
  keys.push_back(kKeyEnter);
  return keys;
}

// Empty text fails, so that number_of is not handed nothing and made to answer 0.
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Checks nothing itself: the caller must have made sure that the text is all digits and short,
// since a long one would overflow the int.
int number_of(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// A four-digit year in what the stored dates can hold; 0 otherwise.
int year_of(std::string_view s) {
  if (s.size() != 4 || !all_digits(s)) return 0;
  int y = number_of(s);
  return y >= kFirstYear && y <= kLastYear ? y : 0;
}

// The month indexes the table directly, with entry 0 as padding, so it must already be known to
// lie in 1 to 12. By the leap rule February has 29 days in 2000 and 2024 but 28 in 1900.
int days_in_month(int month, int year) {
  static constexpr int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month];
}

// Comparing year, then month, then day gives calendar order: 2023-12-31 comes before 2024-01-01.
struct Day {
  int year = 0, month = 0, day = 0;
  bool operator<(const Day& o) const {
    return std::tie(year, month, day) < std::tie(o.year, o.month, o.day);
  }
};

// Accepts exactly YYYY-MM-DD. The month is tested before days_in_month uses it as an index, and
// 2023-02-29 fails because 29 is more than 28. `*d` is written even when the result is false, so
// use it only after true.
bool day_of(std::string_view s, Day* d) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  if (!all_digits(s.substr(5, 2)) || !all_digits(s.substr(8, 2))) return false;
  d->year = year_of(s.substr(0, 4));
  d->month = number_of(s.substr(5, 2));
  d->day = number_of(s.substr(8, 2));
  return d->year != 0 && d->month >= 1 && d->month <= 12 && d->day >= 1 &&
         d->day <= days_in_month(d->month, d->year);
}

// Today, as the run will see it (ZTCLOCK when set and valid).
DateTime today() {
  if (const char* clock = std::getenv("ZTCLOCK"); clock != nullptr && set_fixed_clock(clock))
    return current_time();
  return system_time();
}

std::string two_digits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

// Works for a single parse. It keeps a reference to the program description and the caller's two
// pointers, which must outlive it. After a failure the command line may be partly filled, so its
// contents count only when parse returns true.
class Parser {
 public:
  Parser(const ProgramDescription& p, CommandLine* line, std::string* error)
      : program_(p), specs_(program_option_specs(p)), line_(line), error_(error) {}

  bool parse(int argc, char** argv);

 private:
  // Gives false so that a check can store its message and stop in one return statement.
  bool fail(std::string message) {
    *error_ = std::move(message);
    return false;
  }
  // The pointer leads into specs_, which is not changed after construction, so it stays valid
  // while the parser exists.
  const OptionSpec* find(std::string_view name) const {
    for (const OptionSpec& s : specs_) {
      if (name == s.name) return &s;
    }
    return nullptr;
  }
  bool given(const char* name) const { return values_.count(name) != 0; }
  // at() throws for an option that was not given, so callers test given() first.
  const std::string& value(const char* name) const { return values_.at(name); }
  // Replaces an earlier answer to the same question and clears its every_time flag, which is why
  // set_answers sets that flag after the call.
  void answer(Question q, std::vector<int> keys, std::string given, int32_t exact = 0) {
    line_->answers.answers[q] = Answer{std::move(keys), exact, std::move(given), false};
  }
  bool check_conflicts();
  bool set_period();
  bool set_month(const std::string& v, const DateTime& now);
  bool set_quarter(const std::string& v, const DateTime& now);
  bool set_year(const std::string& v, const DateTime& now);
  bool set_range();
  void set_year_answer(int year, const std::string& given);
  bool set_answers();

  const ProgramDescription& program_;
  std::vector<OptionSpec> specs_;
  CommandLine* line_;
  std::string* error_;
  std::map<std::string, std::string> values_;  // option -> value ("" for a flag)
};

bool Parser::parse(int argc, char** argv) {
  std::vector<std::string> free;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A lone "--", a single-dash word and an ordinary word all count as plain arguments. Whether
    // they are allowed is known only after the loop.
    if (arg.size() < 3 || arg.substr(0, 2) != "--") {
      free.emplace_back(arg);
      continue;
    }
    std::string_view name = arg.substr(2);
    std::string_view inline_value;
    bool has_inline = false;
    // Splits at the first '=', so a value may contain more of them: --output=a=b gives the value
    // "a=b".
    if (size_t eq = name.find('='); eq != std::string_view::npos) {
      inline_value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_inline = true;
    }
    const OptionSpec* spec = find(name);
    if (spec == nullptr) return fail("unknown option --" + std::string(name));
    if (given(spec->name)) return fail("--" + std::string(name) + " is given twice");
    std::string v;
    if (spec->takes_value()) {
      // After '=' the value may begin with "--". As a separate word it may not: such a word is
      // taken for the next option, so --output --csv x reports that --output needs a value.
      if (has_inline) {
        v = inline_value;
      } else if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
        v = argv[++i];
      } else {
        return fail("--" + std::string(name) + " needs a value (" + spec->value + ")");
      }
      // Catches --output= and an empty quoted argument, which did supply a value but one with
      // nothing in it.
      if (v.empty()) return fail("--" + std::string(name) + " needs a value (" + spec->value + ")");
    } else if (has_inline) {
      return fail("--" + std::string(name) + " takes no value");
    }
    // Stored under the spec's name; a flag stores an empty string, so its presence in the map is
    // what counts.
    values_[spec->name] = v;
  }
  // Plain arguments alone are no error here, because a summary report accepts one to turn on its
  // trace messages.
  if (values_.empty()) return true;  // the dialogue on the terminal
  if (!free.empty()) return fail("unexpected argument \"" + free.front() + "\" among the options");
  // take_command_line looks at this mark: without it neither the environment nor the dialogue's
  // answers are touched.
  line_->options = true;
  return check_conflicts() && set_answers();
}

bool Parser::check_conflicts() {
  for (const OptionSpec& s : specs_) {
    // An empty pair means the option has no opposite.
    if (*s.pair != '\0' && given(s.name) && given(s.pair))
      return fail(std::string("--") + s.name + " and --" + s.pair + " contradict each other");
  }
  // "from" stands for the whole range, so --from together with --to counts as one period.
  const char* periods[] = {"month", "quarter", "year", "from"};
  const char* first = nullptr;
  for (const char* p : periods) {
    if (!given(p)) continue;
    if (first != nullptr) return fail(std::string("--") + first + " and --" + p + " are two periods; give one");
    first = p;
  }
  return true;
}

// The typed field holds only two digits, so the full year travels beside it as the exact value:
// 1896 is typed as 96 and Enter, with 1896 for exact_answer.
void Parser::set_year_answer(int year, const std::string& given) {
  answer(Question::kYear, field(two_digits(year)), given, year);
}

bool Parser::set_month(const std::string& v, const DateTime& now) {
  int year = 0, month = 0;
  if (v == "last") {
    // In January the last month belongs to the year before: a run in January 2024 gives December
    // 2023.
    year = now.month == 1 ? now.year - 1 : now.year;
    month = now.month == 1 ? 12 : now.month - 1;
  } else {
    // The length is tested first, which keeps the indexing and substr(5) within the text. The year
    // is assigned inside the condition, where 0 means refused. 2024-13 passes here and is caught
    // by the month test below.
    if (v.size() != 7 || v[4] != '-' || !all_digits(v.substr(5)) || (year = year_of(v.substr(0, 4))) == 0)
      return fail("--month " + v + ": give YYYY-MM (a year from 1800 to 9999) or last");
    month = number_of(v.substr(5));
    if (month < 1 || month > 12) return fail("--month " + v + ": there is no month " + v.substr(5));
  }
  const std::string given = "--month " + v;
  answer(Question::kPeriodType, {'M'}, given);
  answer(Question::kPeriodNumber, field(std::to_string(month)), given);
  set_year_answer(year, given);
  return true;
}

bool Parser::set_quarter(const std::string& v, const DateTime& now) {
  int year = 0, quarter = 0;
  if (v == "last") {
    // May gives (5 - 1) / 3 + 1 = 2, so the last quarter is 1 of the same year; February gives 1,
    // so it is quarter 4 of the year before.
    int current = (now.month - 1) / 3 + 1;
    year = current == 1 ? now.year - 1 : now.year;
    quarter = current == 1 ? 4 : current - 1;
  } else {
    // Takes 2024-Q3 and 2024-q3 alike. With the length fixed at 7, v[6] is the last character and
    // the only digit of the quarter.
    if (v.size() != 7 || v[4] != '-' || (v[5] != 'Q' && v[5] != 'q') || (year = year_of(v.substr(0, 4))) == 0 ||
        v[6] < '1' || v[6] > '4')
      return fail("--quarter " + v + ": give YYYY-Qn (n from 1 to 4, a year from 1800 to 9999) or last");
    quarter = v[6] - '0';
  }
  const std::string given = "--quarter " + v;
  answer(Question::kPeriodType, {'Q'}, given);
  answer(Question::kPeriodNumber, field(std::to_string(quarter)), given);
  set_year_answer(year, given);
  return true;
}

bool Parser::set_year(const std::string& v, const DateTime& now) {
  int year = v == "last" ? now.year - 1 : year_of(v);
  // year_of answers 0 for malformed or out-of-range text, so this one comparison covers both.
  if (year < kFirstYear) return fail("--year " + v + ": give YYYY (from 1800 to 9999) or last");
  const std::string given = "--year " + v;
  answer(Question::kPeriodType, {'Y'}, given);
  set_year_answer(year, given);
  return true;
}

bool Parser::set_range() {
  // set_period comes here when either end was given, so each half has to be checked for.
  if (!given("from")) return fail("--to needs --from: a range has a first and a last day");
  if (!given("to")) return fail("--from needs --to: a range has a first and a last day");
  Day from, to;
  if (!day_of(value("from"), &from)) return fail("--from " + value("from") + ": give a date YYYY-MM-DD (from 1800 to 9999)");
  if (!day_of(value("to"), &to)) return fail("--to " + value("to") + ": give a date YYYY-MM-DD (from 1800 to 9999)");
  // Equal days pass: a range may be a single day.
  if (to < from) return fail("--to " + value("to") + " is before --from " + value("from"));
  const std::string given = "--from " + value("from") + " --to " + value("to");
  answer(Question::kPeriodType, {'R'}, given);
  // The date field is typed as month, day and two-digit year: 2024-03-05 becomes 030524 and Enter.
  // The century is lost in that form, so the packed date goes along as the exact value.
  auto date_keys = [](const Day& d) {
    std::vector<int> keys = typed(two_digits(d.month) + two_digits(d.day) + two_digits(d.year));
    keys.push_back(kKeyEnter);
    return keys;
  };
  answer(Question::kStartDate, date_keys(from), "--from " + value("from"),
         static_cast<int32_t>(make_date(from.day, from.month, from.year)));
  answer(Question::kEndDate, date_keys(to), "--to " + value("to"),
         static_cast<int32_t>(make_date(to.day, to.month, to.year)));
  return true;
}

// check_conflicts has already refused any two of month, quarter, year and from, so the order of
// these tests does not choose between them. A lone --to still goes to set_range, which names the
// missing half.
bool Parser::set_period() {
  const DateTime now = today();
  if (given("month")) return set_month(value("month"), now);
  if (given("quarter")) return set_quarter(value("quarter"), now);
  if (given("year")) return set_year(value("year"), now);
  if (given("from") || given("to")) return set_range();
  return fail(std::string("no period: give ") + kPeriodOptions);
}

// Answers are prepared without regard to whether this program asks the question; one that is not
// asked is simply not looked up. The period is the exception: it has no default, so a summary
// report fails without one.
bool Parser::set_answers() {
  DialogueAnswers& a = line_->answers;
  a.program = program_.name;
  a.usage = usage_line(program_);
  a.options[Question::kPeriodType] = kPeriodOptions;

  // A question the options leave out gets the dialogue's own default.
  answer(Question::kArScan, {given("ar") ? 'Y' : 'N'}, given("ar") ? "--ar" : "--no-ar");
  if (given("counselor")) {
    const std::string& v = value("counselor");
    if (v != "all") {
      if (v.size() > 3) return fail("--counselor " + v + ": give at most 3 initials, or all");
      for (char c : v) {
        // Refuses blanks, control characters and bytes outside ASCII. Where char is signed those
        // last are negative and fail the first test, otherwise they fail the second.
        if (c <= ' ' || c > '~') return fail("--counselor " + v + ": give letters or digits, or all");
      }
    }
    answer(Question::kCounselor, field(v == "all" ? "" : v), "--counselor " + v);
  } else {
    answer(Question::kCounselor, {kKeyEnter}, "");
  }
  if (given("location")) {
    const std::string& v = value("location");
    if (v == "all") {
      answer(Question::kLocation, {kKeyEnter}, "--location all");
    } else {
      // The digit and length tests come before number_of, so it cannot overflow.
      if (!all_digits(v) || v.size() > 3 || number_of(v) < 1 || number_of(v) > kMaxLocation)
        return fail("--location " + v + ": give a location number (1 or more) or all");
      // Converting to a number and back drops leading zeros: 007 is typed as 7.
      answer(Question::kLocation, field(std::to_string(number_of(v))), "--location " + v);
    }
  } else {
    answer(Question::kLocation, {kKeyEnter}, "");
  }
  if (summary(program_) && !set_period()) return false;
  answer(Question::kDetail, {given("summary") ? 'S' : 'D'}, given("summary") ? "--summary" : "--detail");
  if (given("printer")) {
    const std::string& v = value("printer");
    if (!all_digits(v) || v.size() > 1 || number_of(v) < 1 || number_of(v) > kPrinterEntries)
      return fail("--printer " + v + ": give an entry of the printer list, 1 to 5");
    // F2 opens the printer list on its first entry and Down moves along it, so --printer 3 becomes
    // F2, Down, Down, Enter, and then P to print.
    std::vector<int> keys = {kKeyF2};
    for (int i = 1; i < number_of(v); ++i) keys.push_back(kKeyDown);
    keys.push_back(kKeyEnter);
    keys.push_back('P');
    answer(Question::kPrinter, keys, "--printer " + v);
  } else {
    answer(Question::kPrinter, {'P'}, "");
  }
  answer(Question::kStatistics, {given("statistics") ? 'Y' : 'N'}, "");
  answer(Question::kCreateMissing, {given("create-missing") ? 'Y' : 'N'}, "");
  // The question can come up more than once in a run; without this mark ask would take the second
  // time for a refused answer and end the run.
  a.answers[Question::kCreateMissing].every_time = true;
  // A printer fault ends the run: there is no one to fix the printer.
  answer(Question::kPrinterFault, {kKeyQuit}, "");
  a.answers[Question::kPrinterFault].every_time = true;
  // The output and CSV names answer no question; take_command_line passes them on through the
  // environment.
  if (given("output")) line_->output = value("output");
  if (given("csv")) line_->csv = value("csv");
  return true;
}

}  // namespace

// A tool gets its bare name. A report gets two forms, the dialogue on the terminal and the run on
// options, with a summary report's required period choices in parentheses before the optional
// rest.
std::string usage_line(const ProgramDescription& program) {
  std::string name = program.name;
  if (!reports(program)) return name;
  std::string line = name + (summary(program) ? " [TRACE] | " : " | ") + name;
  if (summary(program))
    line += " (--month YYYY-MM|last | --quarter YYYY-Qn|last | --year YYYY|last | --from YYYY-MM-DD --to YYYY-MM-DD)";
  const std::vector<OptionSpec> specs = program_option_specs(program);
  for (size_t i = 0; i < specs.size(); ++i) {
    const OptionSpec& s = specs[i];
    const std::string_view n = s.name;
    // These already stand in the period group above.
    if (n == "month" || n == "quarter" || n == "year" || n == "from" || n == "to") continue;
    bool shown_with_pair = false;  // the second of a pair: --detail|--summary
    // Looks back for an earlier option that names this one as its pair. If detail comes first with
    // summary as its pair, it prints both as one bracket and summary is skipped when its turn
    // comes.
    for (size_t j = 0; j < i; ++j) shown_with_pair |= n == specs[j].pair;
    if (shown_with_pair) continue;
    line += " [" + option_form(s);
    if (*s.pair != '\0') line += std::string("|--") + s.pair;
    line += "]";
  }
  return line;
}

namespace {

// The text folded into lines of at most `width` characters: the first
// after `lead`, the others after `hang` blanks.
std::string folded(const std::string& text, const std::string& lead = "", size_t hang = 0, size_t width = 78) {
  std::string out, line = lead;
  bool empty = true;  // nothing of the text on the line yet
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    // Runs of blanks give empty words, so two blanks between sentences come out as one.
    if (word.empty()) continue;
    // The 1 is the blank before the word. A line that holds no word yet is never broken, so a word
    // longer than the width stands whole on its own line instead of looping.
    if (!empty && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line = std::string(hang, ' ');
      empty = true;
    }
    // The first word gets no blank because the lead or the hanging indent already provides the
    // space.
    line += (empty ? "" : " ") + word;
    empty = false;
  }
  return out + line + "\n";
}

constexpr const char* kKeysText =
    "Keys: Enter accepts, Backspace steps back, F2 chooses another printer, P prints, Esc or F1 shows help, "
    "F3 quits; any key while printing pauses.";
constexpr const char* kEnvironmentText =
    "Environment: ZTREST, ZTDATA, ZTSURV, ZTARPT, ZTXTRA, ZTINFO (data directories), ZTUSER (workstation "
    "number), ZTTERM (1: monochrome), ZTLPT1, ZTLPT2, ZTLPT3 (printer ports: a file, a device, |command, "
    "pdf:FILE, text:FILE), ZTPAPER (a4: A4 pages in a PDF), ZTCSV (the report's rows as a CSV file), "
    "ZTSERVER (the data on a PostgreSQL server), ZTKEYS, ZTSCREEN, ZTCLOCK (test interface).  The report "
    "definition files and zt.prn are read from the current directory.";

}  // namespace

// The wording differs by kind because quitting the dialogue gives status 1 in a collection report,
// while leaving the selection gives status 0 in the others.
std::vector<ExitStatus> report_exit_statuses(const ProgramDescription& program) {
  const bool collection = program.kind == ProgramKind::kCollectionReport;
  std::vector<ExitStatus> v = {
      {0, collection ? "the report was printed, also an empty one"
                     : "the report was printed, nothing was found to print, or the operator left the selection"},
      {1, collection ? "a start-up step failed, the operator quit the dialogue or the printer selection, printing "
                       "was aborted, a printer fault ended a run on options, or the report is incomplete (its "
                       "last line says why)"
                     : "a start-up step failed, the operator left the printer selection, printing was aborted, a "
                       "printer fault ended a run on options, or the report is incomplete (its last line says "
                       "why)"},
      {2, "a usage error: an unknown, repeated or contradicting option, a value out of range, or an answer the "
          "dialogue refused; nothing was printed or written"},
      {3, "test interface only: the key script ran out"},
  };
  return v;
}

// Steps and options come from dialogue_steps and the statuses from report_exit_statuses, so a
// change there shows up in the help text. A tool gets only its usage line.
std::string help_usage(const ProgramDescription& program) {
  std::string out = usage_line(program) + "\n\n";
  if (!reports(program)) return out;
  std::string what =
      "Runs the report's dialogue on the terminal (at least 80 x 25) and prints the report on the "
      "workstation's printer.";
  if (summary(program))
    what += "  Started with one argument that is no option it shows trace messages during the scan.";
  what +=
      "  Started with options it needs no terminal: the options answer the dialogue, a question they leave "
      "out takes the dialogue's default, messages go to standard error and a printer fault ends the run.";
  if (summary(program)) what += "  Years are given in full; last is the last whole month, quarter or year before today.";
  out += folded(what) + "\n";
  out += "The dialogue and its options:\n";
  int number = 1;
  // Options that belong to no question are gathered during the loop and printed after the numbered
  // steps.
  std::string other;
  for (const DialogueStep& step : dialogue_steps(program)) {
    std::string options;
    for (const OptionSpec& o : step.options) {
      options += "      " + option_form(o) + "\n" + folded(o.text, std::string(10, ' '), 10);
    }
    if (step.kind == StepKind::kNoQuestion) {
      other += options;
      continue;
    }
    std::string sentence;
    for (const std::string& line : step.terminal) sentence += (sentence.empty() ? "" : " ") + line;
    // An occasional question gets a dash and leaves the counter alone, so the regular steps stay
    // numbered without gaps.
    const std::string lead = step.kind == StepKind::kOccasional ? "  -  " : "  " + std::to_string(number++) + ". ";
    out += folded(sentence, lead, 5) + options;
  }
  if (!other.empty()) out += "Other options:\n" + other;
  out += "\n" + folded(kKeysText) + "\nExit status:\n";
  for (const ExitStatus& e : report_exit_statuses(program))
    out += folded(e.meaning, "  " + std::to_string(e.status) + "  ", 5);
  out += "\n" + folded(kEnvironmentText);
  return out;
}

// Clears `*line` first, so nothing of an earlier parse remains. `*error` is written only on
// failure.
bool parse_command_line(const ProgramDescription& program, int argc, char** argv, CommandLine* line,
                        std::string* error) {
  *line = CommandLine{};
  return Parser(program, line, error).parse(argc, argv);
}

// Returns normally only when the command line was accepted. The exit status 2 is the same one ask
// uses for an answer the dialogue refuses.
void take_command_line(const ProgramDescription& program, int argc, char** argv) {
  CommandLine line;
  std::string error;
  if (!parse_command_line(program, argc, argv, &line, &error)) {
    std::fprintf(stderr, "%s: %s\nUsage: %s\n", program.name, error.c_str(), usage_line(program).c_str());
    std::exit(2);
  }
  if (!line.options) return;
  if (!line.output.empty()) {
    // All three ports are set, replacing any values they had, so the output goes to the same place
    // whichever of them the chosen printer uses.
    for (const char* port : {"ZTLPT1", "ZTLPT2", "ZTLPT3"}) setenv(port, line.output.c_str(), 1);
  }
  if (!line.csv.empty()) setenv("ZTCSV", line.csv.c_str(), 1);
  set_dialogue_answers(std::move(line.answers));
}

}  // namespace zt
