// zt-manpages: writes the manual pages of the report programs from their
// descriptions (a build tool of `make install`, not installed itself).
// Usage: zt-manpages OUTDIR VERSION DATE PROGRAM...   (PROGRAM: the
// package's programs, in the build's list; a page is written for each
// report among them, into OUTDIR/NAME.1, naming the others under SEE ALSO)
#include <cstdio>
#include <string>
#include <vector>

#include "console/program_catalog.h"
#include "tools/manpages/man_page.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: zt-manpages OUTDIR VERSION DATE PROGRAM...\n", stderr);
    return 2;
  }
  const std::string out = argv[1];
  const zt::manpages::PageDate when{argv[2], argv[3]};
  std::vector<std::string> programs(argv + 4, argv + argc);
  for (const std::string& name : programs) {
    const zt::ProgramDescription* p = zt::find_program(name);
    if (p == nullptr) {
      std::fprintf(stderr, "zt-manpages: %s has no description\n", name.c_str());
      return 1;
    }
    if (p->kind == zt::ProgramKind::kTool) continue;  // its page is written by hand
    const std::string path = out + "/" + name + ".1";
    std::FILE* f = std::fopen(path.c_str(), "w");
    const std::string page = zt::manpages::report_man_page(*p, when, programs);
    if (f == nullptr || std::fputs(page.c_str(), f) < 0 || std::fclose(f) != 0) {
      std::fprintf(stderr, "zt-manpages: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
