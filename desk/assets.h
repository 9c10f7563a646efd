// The desk's own pages, scripts and styles (the files of desk/www), built
// into the program so that it serves them without reading anything at run
// time and never fetches anything from the network.
#pragma once

#include <string_view>

namespace zt::desk {

struct Asset {
  std::string_view name;  // "app.js"
  std::string_view body;
};

// The file of desk/www with that name, or nullptr.
const Asset* find_asset(std::string_view name);

// The media type for a file name's ending.
const char* asset_type(std::string_view name);

}  // namespace zt::desk
