// The framework behaviours that differ between the seven programs.  Each
// program's style sits beside its body and is bound once at start-up; the
// framework layers (file table, locations, printer selection, version
// line) consult it instead of testing program names.
#pragma once

namespace zt {

// How `bt_open` treats a file held by another workstation.
enum class OpenWait {
  kNoWait,          // plain Open; the status is returned as it is
  kWaitWithPrompt,  // no-wait Open; on 85 "%s busy, press any key..." with QUIT
  kRetryWithStar,   // no-wait Open; on 84 or 85 writes "*", waits 1 s, retries
};

struct ProgramStyle {
  const char* program;          // program name, e.g. "pnsales"
  OpenWait open_wait;
  // Open/close failure texts of the file table: false gives
  // "Error opening %s - %d" / "Error closing %s - %d"; true gives
  // "Error opening [%d]:%s - %d.\n" / "error closing %s - %d\n".
  bool indexed_file_messages;
  // `get_location` remembers the last index read successfully.
  bool remember_location;
  // Attribute numbers of the printer name and version line on row 0.
  int printer_name_attr;
  int version_attr;
};

// The style of the running program.  Each program binds its own (beside
// its body) before anything consults it; there is none before.
const ProgramStyle& program_style();
void set_program_style(const ProgramStyle& style);

}  // namespace zt
