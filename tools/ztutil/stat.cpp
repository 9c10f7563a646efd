// ztutil stat FILE
#include <cstdio>

#include "data/package_files.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

int cmd_stat(const Args& args) {
  if (args.size() != 1) return fail("usage: ztutil stat FILE");
  FileSpec def;
  uint32_t count = 0;
  // A status other than 0 ends the command before def or count is printed.
  int status = stat_file(args[0], &def, &count);
  if (status != 0) return fail("cannot read " + args[0] + ": " + status_words(status));
  // No newline is added here, so the description must end its own last line.
  std::printf("%s: %s", args[0].c_str(), describe_definition(def).c_str());
  std::printf("records: %u\n", count);
  return 0;
}

}  // namespace zt::ztutil
