/*
 * Lets the operator settle on one of five printers and readies the print stream for it. The
 * workstation file is read into the company area, where each list entry gives a port, margins and
 * the number of a record in zt.prn; that record holds the name, set-up and end strings. A default
 * entry is proposed from the kind, the operator confirms or changes it, and only then are the
 * port, the set-up string and the margins applied, in that order.
 */
#include "print/printer_select.h"

#include <errno.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/answers.h"
#include "console/keyboard.h"
#include "console/program_style.h"
#include "console/screen.h"
#include "data/company.h"
#include "data/file_table.h"
#include "data/layout.h"
#include "print/printer.h"
#include "util/status_words.h"
#include "util/text.h"

namespace zt {

namespace {

// Indexed by kind, so the order matters: kind 2 is 'R'.
constexpr const char* kKindLetters = "DFRE";
constexpr const char* kPrinterFile = "zt.prn";

// Compares five bytes, colon included; any other text in the field selects port 0, LPT1.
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
  // A copy would close the same FILE twice.
  PrinterFile(const PrinterFile&) = delete;
  PrinterFile& operator=(const PrinterFile&) = delete;
  bool is_open() const { return f_ != nullptr; }
  // Reads record `n`; false with errno (0 for a short record) on failure.
  bool read(int n, uint8_t* rec) {
    errno = 0;
    if (n < 0 || std::fseek(f_, static_cast<long>(n) * printer_def::kLength, SEEK_SET) != 0) {
      // A negative number never reaches fseek and leaves errno at 0, which would pass for a short
      // record.
      if (errno == 0) errno = EINVAL;
      return false;
    }
    // Seeking past the end succeeds, so a record number beyond the file shows up here, as a short
    // read.
    return std::fread(rec, 1, printer_def::kLength, f_) == printer_def::kLength;
  }

 private:
  FILE* f_;
};

// Points into the company area, not at a copy: whatever is loaded over the area changes what the
// entry says.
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
      show_error(
          strprintf("Error reading printer file %d: %s", number, read_errno_with_words(errno).c_str()));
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
    // Covers the 36 columns from 26 to 61, the width of the window.
    highlight_cells(11 + current, 26, 36, 1);
    set_cursor(24, 79);
    int key = wait_key();
    int next = current;
    if (key == kKeyUp) {
      // The list wraps at both ends: Up from entry 0 goes to 4, and six Downs from 0 end on 1.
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

}  // namespace

int select_printer(int kind) {
  // With -1 the search for a default, the set-up string and the margins are all skipped, so kind
  // never indexes past the four settings.
  if (kind > 3) kind = -1;  // only the kinds "DFRE" have settings
  // The workstation file goes over the area again, so the location record
  // that get_location may remember is gone.
  forget_location();
  std::string ws_path = workstation_path();
  FILE* ws = std::fopen(ws_path.c_str(), "rb");
  if (ws == nullptr) {
    show_error(strprintf("Error opening %s - %s", ws_path.c_str(), errno_with_words(errno).c_str()));
    return -1;
  }
  errno = 0;
  std::fread(company_area(), 1, workstation::kLength, ws);
  bool failed = std::ferror(ws) != 0;
  // Kept before fclose, which may change errno.
  int read_errno = errno;
  std::fclose(ws);
  if (failed) {
    show_error(message_line(
        strprintf("Error reading %s - %s\n", ws_path.c_str(), read_errno_with_words(read_errno).c_str())));
    return -1;
  }

  // Entry 0 stands when no entry lists the kind. With kinds "D", "F", "FR", "R" and "", a report
  // (2, 'R') gets entry 2, the first match, not 3.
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

  // Stays open through the prompts, as F2 reads more records; the destructor closes it on each
  // return and when PrintAbort passes through.
  PrinterFile prn;
  if (!prn.is_open()) {
    show_error(strprintf("Error opening %s - %s", kPrinterFile, errno_with_words(errno).c_str()));
    return -1;
  }
  uint8_t rec[printer_def::kLength];
  if (!prn.read(get_i16(list_entry(entry), printer_entry::printer_no), rec)) {
    show_error(strprintf("Error reading printer file %s", read_errno_with_words(errno).c_str()));
    return -1;
  }
  show_current(entry, rec);
  ask(Question::kPrinter);
  // Only P goes on to print. QUIT gives up the selection, also from within the list, and keys
  // other than F2 are ignored.
  for (;;) {
    int key = wait_key();
    if (key == 'P' || key == 'p') break;
    if (key == kKeyQuit) return -1;
    if (key != kKeyF2) continue;
    int chosen = choose_from_list(prn);
    if (chosen < 0) return -1;
    entry = chosen;
    // rec must follow entry: the name, set-up string and end string used below come from it.
    if (!prn.read(get_i16(list_entry(entry), printer_entry::printer_no), rec)) {
      show_error(strprintf("Error reading printer file %s", read_errno_with_words(errno).c_str()));
      return -1;
    }
    clear_line(24);
    show_current(entry, rec);
  }

  // The 18 blanks put the name at column 72, so only its first eight characters fit on the row:
  // "Printer 1" shows as "Printer".
  std::string shown = std::string(18, ' ') + get_text(rec, printer_def::printer_name);
  put_text(0, 54, shown, program_style().printer_name_attr);

  const uint8_t* e = list_entry(entry);
  // Must come before the set-up string, which goes to the port selected here, and before the
  // margins, which this call sets to 0. It throws PrintAbort when the operator answers a port
  // fault with QUIT.
  set_print_port(port_of(e), get_text(rec, printer_def::end_string));
  if (kind >= 0) {
    // Sent like any other text: "_" goes out as a blank, and a waiting key pauses the printing
    // first.
    print_text(get_text(rec, printer_def::setup_string(kind)));
    // Also sets the current line to 0, so the page is counted from where the set-up string leaves
    // the printer.
    set_print_margins(get_i16(e, printer_entry::top_margin(kind)), get_i16(e, printer_entry::left_margin(kind)));
  } else {
    set_print_margins(0, 0);
  }
  clear_line(24);
  put_text(24, 1, "Document being printed, press any key to pause.", 1);
  return entry;
}

}  // namespace zt
