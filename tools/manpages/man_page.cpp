/*
 * Puts together a report program's manual page as one troff string, section by section in page
 * order. The parts that differ come from the program's description, its dialogue steps, option
 * specs and exit statuses; the keys and environment sections are fixed text. Description text
 * passes through troff_text, while the fixed sections are already troff and must not. Each piece
 * ends with a newline, because a request such as .SH or .TP counts only at the start of a line.
 */
#include "tools/manpages/man_page.h"

#include <cctype>

#include "console/command_line.h"
#include "console/dialogue_steps.h"

namespace zt::manpages {

namespace {

// The text begins right after the opening parenthesis, since a line break there would put an empty
// line into the page.
constexpr const char* kKeys = R"(.SH KEYS
.TP
.B Enter
accept; at the location prompt: all locations; at the detail question: detail
.TP
.B Backspace
step back in a field
.TP
.BR Left ", " Right ", " Del
move within a date field (MM/DD/YY)
.TP
.B F10
today's date in a date field
.TP
.B F2
choose another printer (Up, Down and Enter in the list)
.TP
.B P
print on the printer shown
.TP
.BR Esc ", " F1
help: a page of the program's keys and dialogue, shown by
.BR helper (1)
.TP
.B F3
QUIT: at a prompt it ends the run; while printing is paused or at a
printer fault it aborts the report
.TP
any key while printing
pauses; then any key resumes, F3 aborts
)";

constexpr const char* kEnvironment = R"(.SH ENVIRONMENT
.TP
.B ZTREST
the data directory (default
.IR /zt );
.BR ZTDATA ", " ZTSURV ", " ZTARPT ", " ZTXTRA " and " ZTINFO
move parts of the data elsewhere.  A file's path is its directory followed
by
.I /
and its name.
.TP
.B ZTUSER
the workstation number: the workstation file is
.I info.NNN
in ZTINFO
.RI ( info.000
when unset), see
.BR zt-workstation (5).
.TP
.B ZTTERM
0 colour attributes, 1 monochrome.
.TP
.BR ZTLPT1 ", " ZTLPT2 ", " ZTLPT3
the printer ports LPT1: to LPT3:: a path is opened for appending (a file or
a device); a value beginning with
.B |
is a command run by /bin/sh that receives the report on its standard input,
for example
.IR "|lp \-d office" ;
.BI pdf: PATH
and
.BI text: PATH
(or
.BI pdf:| COMMAND\fR,\fP
.BI text:| COMMAND\fR)\fP
turn the report into a PDF or plain text when it ends.
Unset: /dev/lp0, /dev/lp1, /dev/lp2.
.TP
.B ZTCSV
a file that also receives the report's printed detail and total lines as
CSV rows (UTF-8, RFC 4180, ISO dates, two-decimal amounts, a header row),
replaced only when the report has ended: an aborted report leaves the
previous file.
.TP
.B ZTPAPER
.I a4
for A4 pages in the PDF ports (default Letter).
.TP
.B ZTSERVER
a PostgreSQL connection string: the data files live in that database
instead of SQLite files, named by the same paths.
.TP
.BR ZTKEYS ", " ZTSCREEN ", " ZTCLOCK
the test interface: keys from a file, the screens to a file, a fixed clock
.RI ( "YYYY\-MM\-DD HH:MM" ).
)";

std::string upper(std::string s) {
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += (s.empty() ? "" : " ") + l;
  return s;
}

// ".BI \-\-location " N|all"
std::string option_heading(const OptionSpec& o) {
  // .BI sets its arguments in bold and italic by turns and joins them without a gap. The space
  // inside the quotes therefore separates name and value, and the quotes keep a value with spaces
  // in one argument.
  std::string name = troff_text(std::string("--") + o.name);
  if (!o.takes_value()) return ".B " + name + "\n";
  return ".BI " + name + " \" " + troff_text(o.value) + "\"\n";
}

// The summary for the NAME line, which should fit on one: without its
// article and what follows a comma or a parenthesis ("preneed sales
// summary report").
std::string short_summary(std::string s) {
  // "the sales report (by month)" loses "the ", is cut at the parenthesis to "sales report " and
  // then loses the trailing space.
  if (s.rfind("the ", 0) == 0) s.erase(0, 4);
  size_t cut = s.find_first_of(",(");
  if (cut != std::string::npos) s.resize(cut);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// Treats the text as starting a new line, which does no harm in the middle of one: the \& put
// before a leading period or apostrophe has no width. A line ".x-y" becomes "\&.x\-y", printed as
// text instead of being read as a request.
std::string troff_text(const std::string& text) {
  std::string out;
  bool line_start = true;
  for (char c : text) {
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    // \e prints a backslash; a bare one would start an escape sequence.
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
    // Protection applies again after every newline, not just at the start of the text.
    line_start = c == '\n';
  }
  return out;
}

std::string report_man_page(const ProgramDescription& p, const PageDate& when, const std::vector<std::string>& others) {
  const bool summary = p.kind == ProgramKind::kSummaryReport;
  const std::string name = p.name;
  std::string m;
  // Date and version go into quoted arguments unescaped, so they must not contain a double quote.
  m += ".TH " + upper(name) + " 1 \"" + when.date + "\" \"zt-reports " + when.version +
       "\" \"Funeral home office reports\"\n";
  // The "\-" between name and summary is the form that tools indexing manual pages look for in the
  // NAME section.
  m += ".SH NAME\n" + name + " \\- " + troff_text(short_summary(p.summary)) + "\n";

  // Two forms split by .br: started for the dialogue on the terminal, and started with options.
  // TRACE and PERIOD appear only for summary reports.
  m += ".SH SYNOPSIS\n.B " + name + "\n";
  if (summary) m += ".RI [ TRACE ]\n";
  m += ".br\n.B " + name + "\n";
  if (summary) m += ".I PERIOD\n";
  m += ".RI [ OPTIONS ]\n";

  m += ".SH DESCRIPTION\n.B " + name + "\n" + troff_text(p.description) + "\n";
  m += ".PP\nThe operator answers a dialogue on the terminal; each step names the options that answer it "
       "on the command line:\n";
  for (const DialogueStep& s : dialogue_steps(p)) {
    // Leaves out only steps that ask nothing, so questions asked under some condition are listed
    // here, unlike on the help page, which keeps just the kAlways ones.
    if (s.kind == StepKind::kNoQuestion) continue;
    m += ".IP \\(bu 3\n";
    m += troff_text(joined(s.terminal));
    // The option names follow in parentheses on a line of their own, in bold: \fB switches to bold
    // and \fP back to the previous font.
    if (!s.options.empty()) {
      std::string names;
      for (const OptionSpec& o : s.options) names += (names.empty() ? "" : ", ") + std::string("\\fB") + troff_text(std::string("--") + o.name) + "\\fP";
      m += "\n(" + names + ")";
    }
    m += "\n";
  }
  if (summary)
    m += ".PP\nA two-digit year typed at the terminal is the latest year ending in those digits not more than "
         "two years ahead; on the command line years are given in full.\n";
  m += ".PP\nThe report goes to the workstation's report printer (see\n.BR zt-workstation \"(5) and \" zt.prn (5))\n"
       "on its port.\n";
  m += ".PP\nStarted with options, the program needs no terminal: the options answer the dialogue, a question "
       "they leave out takes the dialogue's own default (Enter), each message the operator would see goes to "
       "standard error as one line, and a printer fault ends the run (status 1) instead of waiting.  A bad "
       "command line is refused before anything is opened or written (status 2).\n";

  m += ".SH OPTIONS\n.TP\n.B \\-\\-help\nprint a short description and exit (only as the one argument)\n"
       ".TP\n.B \\-\\-version\nprint the version and exit (only as the one argument)\n";
  if (summary)
    m += ".TP\n.I TRACE\nany other single argument that is no option: show a trace message for each case of "
         "the scan; F3 at a trace message of a selected case ends the run\n";
  // .TP takes the next input line as its tag, so option_heading has to give exactly one line; the
  // text after it becomes the indented paragraph.
  for (const OptionSpec& o : program_option_specs(p)) m += ".TP\n" + option_heading(o) + troff_text(o.text) + "\n";
  m += R"(.PP
An option's value may also follow an equals sign
.RB ( \-\-location=all ).
)";
  if (summary)
    m += R"(The period is one of
.BR \-\-month ", " \-\-quarter ", " \-\-year
or
.BR \-\-from " and " \-\-to ;
.B last
is the last whole month, quarter or year before today.
)";

  m += kKeys;
  m += kEnvironment;
  m += ".SH FILES\n";
  // An empty string means the program reads no definition files; the pointer itself must not be
  // null.
  if (*p.definitions != '\0')
    m += ".I " + troff_text(p.definitions) + "\nin the current directory: the report definition files, see\n"
         ".BR zt-definitions (5);\n";
  m += ".I zt.prn\nin the current directory; the data files in the data directories.\n";
  m += ".SH EXIT STATUS\n";
  for (const ExitStatus& e : report_exit_statuses(p))
    m += ".TP\n.B " + std::to_string(e.status) + "\n" + troff_text(e.meaning) + "\n";
  m += ".SH SEE ALSO\n";
  // The list may include this program, as zt-manpages passes the same full list for each page, so
  // its own name is skipped here.
  for (const std::string& other : others) {
    if (other != name) m += ".BR " + other + " (1),\n";
  }
  // Each entry above ends in a comma, so this fixed last entry has to follow and close the list
  // even when no other program was named.
  m += summary ? ".BR zt-definitions (5)\n" : ".BR zt.prn (5),\n.BR zt-workstation (5)\n";
  return m;
}

}  // namespace zt::manpages
