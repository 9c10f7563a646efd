/*
 * Pads the version to at least five characters and takes its attribute from the current program
 * style.
 */
#include "console/version.h"

#include <string>

#include "console/screen.h"
#include "console/program_style.h"
#include "util/text.h"

namespace zt {

void show_version(std::string_view version) {
  // Copied because a string_view need not end in the null byte that %s relies on.
  std::string v(version);
  put_text(0, 10, strprintf("Mod Vers %-5s", v.c_str()), program_style().version_attr);
}

}  // namespace zt
