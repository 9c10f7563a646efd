// The desk's one routine for messages to the operator: one line on
// standard error, "ztdesk: " in front.
#pragma once

#include <string>

namespace zt::desk {

void desk_message(const std::string& text);

}  // namespace zt::desk
