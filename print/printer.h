// Print output.
//
// Text goes to the port of the selected printer (printer_select.h; the
// ports LPT1-LPT3 are described in port_factory.h).  The keyboard is
// polled while printing: a key pauses, QUIT at the pause or at a printer
// fault aborts the whole report by throwing PrintAbort, which only the run
// sequence's abort point catches.
#pragma once

#include <string>
#include <string_view>

#include "print/printer_select.h"

namespace zt {

// Thrown by print_text when the operator aborts: code 1 for QUIT while
// paused, 2 for QUIT at the printer fault prompt.  Never caught by the
// printing code; nothing accumulated is printed afterwards.
struct PrintAbort {
  int code;
};

// Sends the text ("_" as a blank; a form feed starts a new page).  The
// keyboard is checked only when a character is actually sent, so an empty
// text leaves a key typed ahead for whatever prompt looks for it next.
void print_text(std::string_view text);
// printf-style print_text.
void print_textf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Moves the print position to the line of the page and the column
// (margins added).
void print_at(int line, int column);
// Sends the selected printer's end string and finishes the port's output:
// a document target is put in place, and a print command's end is awaited
// ("Waiting for the print command to finish..."; QUIT abandons the report
// with PrintAbort code 2), its failure status a printer fault.
void print_end();
// What an aborted report still prints: after QUIT at the pause (code 1) a
// form feed and the end string; after QUIT at a printer fault (code 2)
// nothing.  A second QUIT while ending the page stops it there.  The port
// then ends unfinished: a printer keeps what it was sent, a document
// target (pdf:, text:, a file the port creates) stays as it was.
void print_abort_ending(int code);
// Sends whatever is buffered to the port (also done by print_end and at
// exit).
void print_flush();

// For printer selection: the port (0 = LPT1) and end string of the chosen
// printer; the margins are 0 and the current line is 0 until
// set_print_margins.  The port's target is examined now: one it may not
// write is a printer fault (the prompt; QUIT throws PrintAbort code 2).
void set_print_port(int port, std::string end_string);
// The chosen printer's top and left margins; the current line becomes 0.
void set_print_margins(int top, int left);

}  // namespace zt
