/*
 * Finds built-in pages by exact name and maps a file name's ending to a media type. kAssets is
 * declared without a size, so the search runs up to kAssetCount, and the table and its count must
 * agree.
 */
#include "desk/assets.h"

#include <iterator>

namespace zt::desk {

// Made by the build from desk/www (cmake/embed_assets.cmake).
extern const Asset kAssets[];
extern const int kAssetCount;

const Asset* find_asset(std::string_view name) {
  for (int i = 0; i < kAssetCount; ++i)
    if (kAssets[i].name == name) return &kAssets[i];
  return nullptr;
}

const char* asset_type(std::string_view name) {
  // The match is case-sensitive, so "A.CSS" gets the default type.
  auto ends = [&](std::string_view e) { return name.size() >= e.size() && name.substr(name.size() - e.size()) == e; };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace zt::desk
