// The version line on row 0.
#pragma once

#include <string_view>

namespace zt {

// Writes "Mod Vers %-5s" of the version at (0, 10), with the program's
// version attribute.
void show_version(std::string_view version);

}  // namespace zt
