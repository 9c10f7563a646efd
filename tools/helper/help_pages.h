// The help pages: one full screen per program of the package, telling the
// operator the keys, the dialogue's steps, where the report goes and how to
// stop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zt::helper {

inline constexpr int kPageRows = 25;
inline constexpr int kPageColumns = 80;

struct HelpPage {
  std::string title;               // row 0
  std::vector<std::string> lines;  // rows 2 to 23, each at most 78 characters
};

// The page of a program of the package ("pnsales" ... "arcollect"); any
// other name gets the general page of the summary reports, which says so.
HelpPage help_page(std::string_view program);

}  // namespace zt::helper
