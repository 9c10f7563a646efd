#include "util/program_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zt {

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
    out += about.usage ? about.usage : about.name + std::string("\n");
    out += std::string("\nSee ") + about.name + "(1).\n";
  } else {
    return;
  }
  bool written = std::fputs(out.c_str(), stdout) >= 0;
  written = std::fflush(stdout) == 0 && written;
  std::exit(written ? 0 : 1);
}

}  // namespace zt
