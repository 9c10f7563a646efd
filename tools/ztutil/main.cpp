// ztutil: creates, loads, saves and describes the package's data files and
// writes a demo installation.
#include <cstdio>
#include <cstring>

#include "tools/ztutil/ztutil.h"

namespace {

constexpr const char* kUsage =
    "usage: ztutil create FILE [KIND]\n"
    "       ztutil load FILE SEQFILE\n"
    "       ztutil save FILE SEQFILE [KEY]\n"
    "       ztutil stat FILE\n"
    "       ztutil demo DIR\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace zt::ztutil;
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  Args args(argv + 2, argv + argc);
  const char* cmd = argv[1];
  if (std::strcmp(cmd, "create") == 0) return cmd_create(args);
  if (std::strcmp(cmd, "load") == 0) return cmd_load(args);
  if (std::strcmp(cmd, "save") == 0) return cmd_save(args);
  if (std::strcmp(cmd, "stat") == 0) return cmd_stat(args);
  if (std::strcmp(cmd, "demo") == 0) return cmd_demo(args);
  std::fprintf(stderr, "ztutil: unknown command \"%s\"\n", cmd);
  std::fputs(kUsage, stderr);
  return 1;
}
