// Printer selection and print output.
//
// Text goes to the port of the selected printer (LPT1-LPT3 from ZTLPT1-3:
// a file opened for appending, or "|command" fed through /bin/sh).  The
// keyboard is polled while printing: a key pauses, QUIT at the pause or at
// a printer fault aborts the whole report by throwing PrintAbort, which
// only the run sequence's abort point catches.
#pragma once

#include <string_view>

namespace zt {

inline constexpr int kPrintKindReport = 2;  // kinds "DFRE": report is 'R'

// Thrown by print_text when the operator aborts: code 1 for QUIT while
// paused, 2 for QUIT at the printer fault prompt.  Never caught by the
// printing code; nothing accumulated is printed afterwards.
struct PrintAbort {
  int code;
};

// Picks the printer for the kind (negative: none) with the operator and
// sends its set-up string.  The selected entry 0-4, or -1 when the operator
// quit or a file could not be read.
int select_printer(int kind);

// Sends the text ("_" as a blank; a form feed starts a new page).
void print_text(std::string_view text);
// printf-style print_text.
void print_textf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Moves the print position to the line of the page and the column
// (margins added).
void print_at(int line, int column);
// Sends the selected printer's end string.
void print_end();
// What an aborted report still prints: after QUIT at the pause (code 1) a
// form feed and the end string; after QUIT at a printer fault (code 2)
// nothing.  A second QUIT while ending the page stops it there.
void print_abort_ending(int code);
// Sends whatever is buffered to the port (also done by print_end and at
// exit).
void print_flush();

}  // namespace zt
