/*
 * Answers --help and --version for a program and ends the process, or returns with nothing done so
 * that the program can start. The text is built completely first, then written once, and the exit
 * status tells whether the writing worked.
 */
#include "util/program_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zt {

namespace {

// Starts with a blank because the program's name is put directly in front of it.
constexpr const char* kSummaryUsage =
    " [TRACE]\n"
    "\n"
    "Runs the report's dialogue on the terminal (at least 80 x 25) and prints\n"
    "the report on the workstation's printer.  Started with one argument\n"
    "(any text but --help and --version) it shows trace messages during the\n"
    "scan.\n"
    "\n"
    "Keys: Enter accepts, Backspace steps back, F2 chooses another printer,\n"
    "P prints, Esc or F1 shows help, F3 quits.\n"
    "\n"
    "Environment: ZTREST, ZTDATA, ZTSURV, ZTARPT, ZTXTRA, ZTINFO (data\n"
    "directories), ZTUSER (workstation number), ZTTERM (1: monochrome),\n"
    "ZTLPT1, ZTLPT2, ZTLPT3 (printer ports: a file, a device, |command,\n"
    "pdf:FILE, text:FILE), ZTPAPER (a4: A4 pages in a PDF), ZTCSV (the\n"
    "report's rows as a CSV file), ZTSERVER (the data on a PostgreSQL server),\n"
    "ZTKEYS, ZTSCREEN, ZTCLOCK (test interface).  The report definition files\n"
    "and zt.prn are read from the current directory.\n";

}  // namespace

void answer_standard_options(int argc, char** argv, const ProgramAbout& about) {
  if (argc != 2) return;
  const char* arg = argv[1];
  std::string out;
  if (std::strcmp(arg, "--version") == 0) {
    out = about.name;
    if (about.version) out += std::string(" ") + about.version;
    out += std::string(" (funeral home office reports ") + kPackageVersion + ")\n";
  } else if (std::strcmp(arg, "--help") == 0) {
    out = std::string(about.name) + ": " + about.summary + "\nUsage: ";
    // The std::string is needed for the addition, since two plain character pointers cannot be
    // added.
    out += about.usage ? about.usage : about.name + std::string(kSummaryUsage);
    out += std::string("\nSee ") + about.name + "(1).\n";
  } else {
    return;
  }
  bool written = std::fputs(out.c_str(), stdout) >= 0;
  // fputs may only fill the buffer, so a full disk can first show up in fflush. The flush stands
  // first in the condition so that it runs even after fputs has failed.
  written = std::fflush(stdout) == 0 && written;
  std::exit(written ? 0 : 1);
}

}  // namespace zt
