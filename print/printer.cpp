#include "print/printer.h"

#include <errno.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "data/company.h"
#include "data/file_table.h"
#include "data/layout.h"
#include "platform/ports/printer_port.h"
#include "console/program_style.h"
#include "util/text.h"

namespace zt {

namespace {

constexpr const char* kKindLetters = "DFRE";
constexpr const char* kPrinterFile = "zt.prn";
constexpr const char* kPrintingText = "Document being printed, press any key to pause";

// The keyboard is asked for a waiting key at the start of every print_text
// call and after every kPollInterval characters within one: cheap enough
// for a terminal where the question costs a system call, and a key typed
// before a call is always seen before that call's first character.
constexpr int kPollInterval = 64;
// Port output is written in blocks of about this size.
constexpr size_t kFlushThreshold = 8192;

struct PrintState {
  int entry = 0;
  int kind = -1;
  int top = 0;
  int left = 0;
  int line = 0;
  int port = 0;
  std::string end_string;
  int since_poll = 0;
};

PrintState g_state;
PrinterPort* g_ports[kPortCount] = {};

void flush_ports_at_exit() {
  // No prompts any more: whatever a port takes is sent, then it is closed.
  for (PrinterPort* p : g_ports) {
    if (p != nullptr) p->close();
  }
}

PrinterPort& port(int n) {
  if (g_ports[n] == nullptr) {
    static bool registered = false;
    if (!registered) {
      std::atexit(flush_ports_at_exit);
      registered = true;
    }
    g_ports[n] = new PrinterPort(n);
  }
  return *g_ports[n];
}

void show_row24(const char* text) {
  clear_line(24);
  put_text(24, 1, text, 1);
}

// Waits at the printer error prompt until `attempt` succeeds; QUIT aborts
// the report with code 2 (what the port still holds is dropped).
template <typename Attempt>
void until_printer_ready(PrinterPort& p, Attempt attempt) {
  while (!attempt()) {
    show_row24("Printer error...fix it and press any key to continue or QUIT ");
    beep();
    int key = wait_key();
    clear_line(24);
    if (key == kKeyQuit) {
      p.discard();
      throw PrintAbort{2};
    }
    put_text(24, 1, kPrintingText, 1);
  }
}

void flush_port() {
  PrinterPort& p = port(g_state.port);
  until_printer_ready(p, [&p] { return p.flush(); });
}

// A waiting key pauses the printing; the next key resumes, QUIT aborts
// with code 1.
void check_pause() {
  g_state.since_poll = 0;
  if (!key_waiting()) return;
  wait_key();
  flush_port();  // everything sent before the pause reaches the printer
  show_row24("Printing paused, press any key to continue or QUIT to abort ");
  beep();
  int key = wait_key();
  clear_line(24);
  if (key == kKeyQuit) throw PrintAbort{1};
  put_text(24, 1, kPrintingText, 1);
}

int port_of(const uint8_t* entry) {
  if (std::memcmp(entry + printer_entry::port.offset, "LPT2:", 5) == 0) return 1;
  if (std::memcmp(entry + printer_entry::port.offset, "LPT3:", 5) == 0) return 2;
  return 0;
}

// zt.prn, open while the printer is being selected.
class PrinterFile {
 public:
  PrinterFile() : f_(std::fopen(kPrinterFile, "rb")) {}
  ~PrinterFile() {
    if (f_ != nullptr) std::fclose(f_);
  }
  bool is_open() const { return f_ != nullptr; }
  // Reads record `n`; false with errno (0 for a short record) on failure.
  bool read(int n, uint8_t* rec) {
    errno = 0;
    if (n < 0 || std::fseek(f_, static_cast<long>(n) * printer_def::kLength, SEEK_SET) != 0) {
      if (errno == 0) errno = EINVAL;
      return false;
    }
    return std::fread(rec, 1, printer_def::kLength, f_) == printer_def::kLength;
  }

 private:
  FILE* f_;
};

const uint8_t* list_entry(int i) {
  return company_area() + workstation::printer_list.entry(static_cast<uint32_t>(i));
}

std::string printer_name(const uint8_t* rec) {
  return trim_right(get_text(rec, printer_def::printer_name));
}

void show_current(int entry, const uint8_t* rec) {
  clear_line(24);
  std::string port_text = get_text(list_entry(entry), printer_entry::port);
  put_text(24, 1,
           strprintf("Current printer is %s (%.4s); P to print, F2 for new printer.",
                     printer_name(rec).c_str(), port_text.c_str()),
           1);
}

// The window listing the five printers.  The chosen entry, or -1 for QUIT
// or a printer that cannot be read.
int choose_from_list(PrinterFile& prn) {
  save_screen();
  open_window(26, 10, 61, 16);
  put_text(9, 26, "           Select a Printer         ", 4);
  std::string footer = std::string(12, ' ') + "Use " + "\x18\x19" + " w/Enter" + std::string(10, ' ');
  put_text(17, 26, footer, 4);
  uint8_t rec[printer_def::kLength];
  for (int i = 0; i < 5; ++i) {
    const uint8_t* e = list_entry(i);
    int number = get_i16(e, printer_entry::printer_no);
    if (!prn.read(number, rec)) {
      show_error(strprintf("Error reading printer file %d: %d", number, errno));
      restore_screen();
      return -1;
    }
    std::string port_text = get_text(e, printer_entry::port);
    put_text(11 + i, 27,
             strprintf("Printer %d: %-16.16s (%.4s)", i + 1, get_text(rec, printer_def::printer_name).c_str(),
                       port_text.c_str()),
             0);
  }
  int current = 0;
  for (;;) {
    highlight_cells(11 + current, 26, 36, 1);
    set_cursor(24, 79);
    int key = wait_key();
    int next = current;
    if (key == kKeyUp) {
      next = current == 0 ? 4 : current - 1;
    } else if (key == kKeyDown) {
      next = current == 4 ? 0 : current + 1;
    } else if (key == kKeyEnter) {
      restore_screen();
      return current;
    } else if (key == kKeyQuit) {
      restore_screen();
      return -1;
    }
    if (next != current) {
      highlight_cells(11 + current, 26, 36, 0);
      current = next;
    }
  }
}

void append_translated(std::string& out, const char* p, size_t n) {
  size_t start = out.size();
  out.append(p, n);
  for (size_t i = start; i < out.size(); ++i) {
    char c = out[i];
    if (c == '_') {
      out[i] = ' ';
    } else if (c == '\f') {
      g_state.line = 0;
    }
  }
}

}  // namespace

int select_printer(int kind) {
  if (kind > 3) kind = -1;  // only the kinds "DFRE" have settings
  // The workstation file goes over the area again, so the location record
  // that get_location may remember is gone.
  forget_location();
  std::string ws_path = workstation_path();
  FILE* ws = std::fopen(ws_path.c_str(), "rb");
  if (ws == nullptr) {
    show_error(strprintf("Error opening %s - %d", ws_path.c_str(), errno));
    return -1;
  }
  errno = 0;
  std::fread(company_area(), 1, workstation::kLength, ws);
  bool failed = std::ferror(ws) != 0;
  int read_errno = errno;
  std::fclose(ws);
  if (failed) {
    show_error(message_line(strprintf("Error reading %s - %d\n", ws_path.c_str(), read_errno)));
    return -1;
  }

  int entry = 0;
  if (kind >= 0) {
    for (int i = 0; i < 5; ++i) {
      std::string kinds = get_text(list_entry(i), printer_entry::kinds);
      if (kinds.find(kKindLetters[kind]) != std::string::npos) {
        entry = i;
        break;
      }
    }
  }

  PrinterFile prn;
  if (!prn.is_open()) {
    show_error(strprintf("Error opening %s - %d", kPrinterFile, errno));
    return -1;
  }
  uint8_t rec[printer_def::kLength];
  if (!prn.read(get_i16(list_entry(entry), printer_entry::printer_no), rec)) {
    show_error(strprintf("Error reading printer file %d", errno));
    return -1;
  }
  show_current(entry, rec);
  for (;;) {
    int key = wait_key();
    if (key == 'P' || key == 'p') break;
    if (key == kKeyQuit) return -1;
    if (key != kKeyF2) continue;
    int chosen = choose_from_list(prn);
    if (chosen < 0) return -1;
    entry = chosen;
    if (!prn.read(get_i16(list_entry(entry), printer_entry::printer_no), rec)) {
      show_error(strprintf("Error reading printer file %d", errno));
      return -1;
    }
    clear_line(24);
    show_current(entry, rec);
  }

  std::string shown = std::string(18, ' ') + get_text(rec, printer_def::printer_name);
  put_text(0, 54, shown, program_style().printer_name_attr);

  const uint8_t* e = list_entry(entry);
  g_state.entry = entry;
  g_state.kind = kind;
  g_state.port = port_of(e);
  g_state.end_string = get_text(rec, printer_def::end_string);
  g_state.top = 0;
  g_state.left = 0;
  if (kind >= 0) {
    print_text(get_text(rec, printer_def::setup_string(kind)));
    g_state.top = get_i16(e, printer_entry::top_margin(kind));
    g_state.left = get_i16(e, printer_entry::left_margin(kind));
  }
  g_state.line = 0;
  clear_line(24);
  put_text(24, 1, "Document being printed, press any key to pause.", 1);
  return entry;
}

void print_text(std::string_view text) {
  check_pause();
  PrinterPort& p = port(g_state.port);
  size_t i = 0;
  while (i < text.size()) {
    size_t room = static_cast<size_t>(kPollInterval - g_state.since_poll);
    size_t n = text.size() - i < room ? text.size() - i : room;
    append_translated(p.pending(), text.data() + i, n);
    i += n;
    g_state.since_poll += static_cast<int>(n);
    if (p.pending_size() >= kFlushThreshold) flush_port();
    if (g_state.since_poll >= kPollInterval && i < text.size()) check_pause();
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
    print_text(std::string(static_cast<size_t>(line - g_state.line), '\n'));
    g_state.line = line;
  } else if (line < g_state.line) {
    g_state.line = 0;
  }
  column += g_state.left;
  if (column < 0) column = 0;
  std::string move(static_cast<size_t>(column) + 1, ' ');
  move[0] = '\r';
  print_text(move);
}

void print_end() {
  print_text(g_state.end_string);
  PrinterPort& p = port(g_state.port);
  until_printer_ready(p, [&p] { return p.close(); });
}

void print_abort_ending(int code) {
  if (code != 1) return;
  try {
    print_text("\f");
    print_end();
  } catch (const PrintAbort&) {
    // Quit again while ending the page: nothing more is sent.
  }
}

void print_flush() { flush_port(); }

}  // namespace zt
