// Fuzz target: the workstation file (info.000) and the printer definition
// file (zt.prn) as the programs read them when the operator picks a
// printer.  Any bytes must give a printer or a message, never a read
// outside the records; the chosen printer then takes a line and its end
// string.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "data/layout.h"
#include "fuzz/fuzz_dir.h"
#include "print/printer.h"
#include "console/program_style.h"
#include "tests/support/program_profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  static const std::string dir = [] {
    const std::string& d = zt::fuzz::scratch_dir("printer");
    for (const char* v : {"ZTDATA", "ZTSURV", "ZTARPT", "ZTXTRA", "ZTINFO", "ZTUSER", "ZTTERM"}) unsetenv(v);
    setenv("ZTREST", d.c_str(), 1);
    for (const char* v : {"ZTLPT1", "ZTLPT2", "ZTLPT3"}) setenv(v, "/dev/null", 1);
    zt::set_program_style(zt::kStylePnsales);
    if (chdir(d.c_str()) != 0) std::abort();  // zt.prn is read from the working directory
    return d;
  }();
  // First byte: the kind and whether the operator opens the list (F2,
  // moves, Enter) before P.  Then the workstation image, then zt.prn.
  if (size < 1) return 0;
  int selector = data[0];
  ++data;
  --size;
  size_t ws = size < zt::workstation::kLength ? size : zt::workstation::kLength;
  zt::fuzz::write_file(dir + "/info.000", data, ws);
  zt::fuzz::write_file(dir + "/zt.prn", data + ws, size - ws);
  std::string keys = (selector & 0x10) ? "<F2><Down><Down><Enter>" : "";
  keys += (selector & 0x20) ? "<F2><Up><Enter><F2><Down><Enter>" : "";
  keys += "PPPPPPPP";
  if (zt::console_start_with_keys(keys.c_str()) != 0) std::abort();
  int kind = (selector & 0x07) - 1;  // -1 (none) to 6 (beyond "DFRE")
  try {
    if (zt::select_printer(kind) >= 0) {
      zt::print_text("Line_of_text\r\n\f");
      zt::print_at(3, 10);
      zt::print_end();
    }
    zt::print_flush();
  } catch (const zt::PrintAbort&) {
    // The operator quit at a printer fault: a clean end of the report.
  }
  return 0;
}
