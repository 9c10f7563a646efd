#include "print/printer.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "console/answers.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "print/port_factory.h"

namespace zt {

namespace {

constexpr const char* kPrintingText = "Document being printed, press any key to pause";

// The keyboard is asked for a waiting key before the first character of
// every print_text call that sends one, and after every kPollInterval
// characters within one: cheap enough for a terminal where the question
// costs a system call, and a key typed before a call is always seen before
// that call's first character.
constexpr int kPollInterval = 64;
// Port output is written in blocks of about this size.  The text is
// gathered here first and handed to the port a block at a time, so that a
// short text costs a copy, not a call through the port.
constexpr size_t kFlushThreshold = 32768;
// The row above the system's prompts, where a fault names its port.
constexpr int kReasonRow = 23;

struct PrintState {
  int top = 0;
  int left = 0;
  int line = 0;
  int port = 0;
  std::string end_string;
};

PrintState g_state;
std::unique_ptr<PrinterPort> g_ports[kPortCount];
std::string g_port_values[kPortCount];  // the value each port was made for

// Text sent and not yet handed to the port of g_state.port.
char g_staged[kFlushThreshold + kPollInterval];
size_t g_staged_size = 0;

// Hands the gathered text to the port (it keeps it until it is written).
void hand_over(PrinterPort& p) {
  if (g_staged_size == 0) return;
  p.write(std::string_view(g_staged, g_staged_size));
  g_staged_size = 0;
}

// How often the wait for a print command looks at the keyboard.
constexpr int kCommandPollMs = 100;

void end_ports_at_exit() {
  // No prompts any more.  A report that was printed to its end has closed
  // its port already; any other is unfinished: a printer gets what it
  // still holds, a document target stays as it was.
  if (g_ports[g_state.port] != nullptr) hand_over(*g_ports[g_state.port]);
  for (auto& p : g_ports) {
    if (p != nullptr) p->end_unfinished();
  }
}

PrinterPort& port(int n) {
  if (g_ports[n] == nullptr) {
    static bool registered = false;
    if (!registered) {
      std::atexit(end_ports_at_exit);
      registered = true;
    }
    g_ports[n] = make_printer_port(n);
    g_port_values[n] = port_value(n).text;
  }
  return *g_ports[n];
}

void show_row24(const char* text) {
  clear_line(24);
  put_text(24, 1, text, 1);
}

// The fault line: the port, its value and the reason, cut to the row.
void show_fault_reason(const PrinterPort& p) {
  std::string text = port_label(g_state.port) + ": " + p.fault_reason();
  if (text.size() > 78) text.resize(78);
  clear_line(kReasonRow);
  put_text(kReasonRow, 1, text, 1);
}

// Waits at the printer error prompt until `attempt` succeeds; QUIT aborts
// the report with code 2 (what the port still holds is dropped).
template <typename Attempt>
void until_printer_ready(PrinterPort& p, Attempt attempt) {
  while (!attempt()) {
    show_fault_reason(p);
    show_row24("Printer error...fix it and press any key to continue or QUIT ");
    // Without an operator the fault ends the report (answered QUIT).
    log_unattended(port_label(g_state.port) + ": " + p.fault_reason());
    beep();
    ask(Question::kPrinterFault);
    int key = wait_key();
    clear_line(kReasonRow);
    clear_line(24);
    if (key == kKeyQuit) {
      g_staged_size = 0;
      p.discard();
      throw PrintAbort{2};
    }
    put_text(24, 1, kPrintingText, 1);
  }
}

// A print command that has taken the whole report but is still running:
// its exit status decides whether the report was printed, so the run waits
// for it, saying so; QUIT abandons the report.  False when the command
// failed (a printer fault with its last line of error output).
bool await_print_command(PrinterPort& p) {
  if (!p.command_running()) return true;
  show_row24("Waiting for the print command to finish...press QUIT to abandon ");
  log_unattended("Waiting for the print command to finish");
  while (p.command_running()) {
    if (!p.wait_command(kCommandPollMs)) return false;
    if (key_waiting() && wait_key() == kKeyQuit) {
      g_staged_size = 0;
      p.discard();
      throw PrintAbort{2};
    }
  }
  clear_line(24);
  return true;
}

void flush_port() {
  PrinterPort& p = port(g_state.port);
  hand_over(p);
  until_printer_ready(p, [&p] { return p.flush(); });
}

// A waiting key pauses the printing; the next key resumes, QUIT aborts
// with code 1.  True when the printing was paused and resumed.
bool check_pause() {
  if (!key_waiting()) return false;
  wait_key();
  flush_port();  // everything sent before the pause reaches the printer
  show_row24("Printing paused, press any key to continue or QUIT to abort ");
  beep();
  int key = wait_key();
  clear_line(24);
  if (key == kKeyQuit) throw PrintAbort{1};
  put_text(24, 1, kPrintingText, 1);
  return true;
}

// Gathers a piece of text for the port: "_" as a blank, a form feed starts
// the page's line count again.
void send_translated(const char* text, size_t n) {
  assert(n <= static_cast<size_t>(kPollInterval) && g_staged_size + n <= sizeof g_staged);
  char* __restrict out = g_staged + g_staged_size;
  const char* __restrict in = text;
  // One pass copies the text and notes whether it holds either character.
  unsigned underscores = 0, form_feeds = 0;
  for (size_t k = 0; k < n; ++k) {
    const char c = in[k];
    underscores |= c == '_';
    form_feeds |= c == '\f';
    out[k] = c;
  }
  if (underscores != 0) {
    for (size_t k = 0; k < n; ++k) {
      if (out[k] == '_') out[k] = ' ';
    }
  }
  if (form_feeds != 0) g_state.line = 0;
  g_staged_size += n;
}

// Prints `count` copies of `ch` after `first` (when not 0), without
// making a string of them.
void print_repeated(char first, char ch, size_t count) {
  constexpr size_t kRun = 256;
  static char run[kRun + 1];
  size_t n = count < kRun ? count : kRun;
  size_t at = 0;
  if (first != 0) run[at++] = first;
  std::memset(run + at, ch, n);
  print_text(std::string_view(run, at + n));
  for (count -= n; count > 0; count -= n) {
    n = count < kRun ? count : kRun;
    std::memset(run, ch, n);
    print_text(std::string_view(run, n));
  }
}

}  // namespace

void set_print_port(int port, std::string end_string) {
  // What was sent goes to the port it was sent to.
  if (g_ports[g_state.port] != nullptr) hand_over(*g_ports[g_state.port]);
  g_staged_size = 0;
  // A port made for another value (the environment changed since) is
  // finished first, so that each value gets its own port.
  g_state.port = port >= 0 && port < kPortCount ? port : 0;
  std::unique_ptr<PrinterPort>& p = g_ports[g_state.port];
  if (p != nullptr && g_port_values[g_state.port] != port_value(g_state.port).text) {
    p->close();
    p.reset();
  }
  g_state.end_string = std::move(end_string);
  g_state.top = 0;
  g_state.left = 0;
  g_state.line = 0;
  // A target the port may not write is a fault before anything is sent.
  PrinterPort& chosen = zt::port(g_state.port);
  until_printer_ready(chosen, [&chosen] { return chosen.prepare(); });
}

void set_print_margins(int top, int left) {
  g_state.top = top;
  g_state.left = left;
  g_state.line = 0;
}

void print_text(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    // After a resumed pause the next character goes alone, so that a key
    // typed since is seen before the character after it.
    const bool resumed = check_pause();
    size_t n = text.size() - i < static_cast<size_t>(kPollInterval) ? text.size() - i : kPollInterval;
    if (resumed) n = 1;
    send_translated(text.data() + i, n);
    i += n;
    if (g_staged_size >= kFlushThreshold) flush_port();
  }
}

void print_textf(const char* fmt, ...) {
  char small[512];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    print_text(std::string_view(small, static_cast<size_t>(n)));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(ap, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  big.resize(static_cast<size_t>(n));
  print_text(big);
}

void print_at(int line, int column) {
  line += g_state.top;
  if (line > g_state.line) {
    print_repeated(0, '\n', static_cast<size_t>(line - g_state.line));
    g_state.line = line;
  } else if (line < g_state.line) {
    g_state.line = 0;
  }
  column += g_state.left;
  if (column < 0) column = 0;
  print_repeated('\r', ' ', static_cast<size_t>(column));
}

void print_end() {
  print_text(g_state.end_string);
  PrinterPort& p = port(g_state.port);
  hand_over(p);
  until_printer_ready(p, [&p] { return p.close() && await_print_command(p); });
}

void print_abort_ending(int code) {
  if (code == 1) {
    try {
      print_text("\f");
      print_text(g_state.end_string);
      flush_port();
    } catch (const PrintAbort&) {
      // Quit again while ending the page: nothing more is sent.
    }
  }
  port(g_state.port).end_unfinished();
}

void print_flush() { flush_port(); }

}  // namespace zt
