/*
 * Builds the whole line first, so one fputs call writes it.
 */
#include "desk/desk_message.h"

#include <cstdio>

namespace zt::desk {

void desk_message(const std::string& text) {
  std::string line = "ztdesk: " + text + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace zt::desk
