// The two options every binary of the package answers before anything else:
// "--help" and "--version", each only as the one argument of the command
// line.  Any other command line keeps its meaning for the program (a
// summary report started with one other argument shows trace messages).
#pragma once

namespace zt {

// The package's own version, shown by every binary's --version.
inline constexpr const char* kPackageVersion = "1.0.0";

struct ProgramAbout {
  const char* name;     // "pnsales"
  const char* version;  // the program's own version text ("6.0"), or nullptr
  const char* summary;  // one line: what the program does
  // The lines after "Usage: ", each ending in '\n' (a report's come from
  // its description, console/command_line.h); nullptr gives the name alone.
  const char* usage;
};

// When argv is exactly { program, "--help" } or { program, "--version" },
// writes the answer on standard output and ends the process with status 0
// (1 when standard output cannot be written).  Otherwise returns without
// doing anything.
void answer_standard_options(int argc, char** argv, const ProgramAbout& about);

}  // namespace zt
