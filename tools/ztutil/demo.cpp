// ztutil demo DIR
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

int cmd_demo(const Args& args) {
  if (args.size() != 1) return fail("usage: ztutil demo DIR");
  return fail("demo: not yet");
}

}  // namespace zt::ztutil
