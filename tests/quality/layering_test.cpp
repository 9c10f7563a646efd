// The layer table of docs/architecture.md against the tree: every quoted
// include of a layer's sources names its own folder or one the table lets
// it include.  The build already refuses an upward include in a layer's
// library; this check also covers headers no source includes yet, tests
// beside the code, and the table itself staying true.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zt {
namespace {

namespace fs = std::filesystem;

using LayerTable = std::map<std::string, std::set<std::string>>;  // folder -> may include

// The rows of the table under "## Layers": first cell the folder, last cell
// the folders it may include.
LayerTable read_layer_table(const std::string& markdown) {
  LayerTable table;
  std::istringstream in(markdown);
  std::string line;
  bool in_section = false;
  const std::regex folder_re(R"(([a-z]+)/)");
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) in_section = line.rfind("## Layers", 0) == 0;
    if (!in_section || line.rfind("| ", 0) != 0) continue;
    size_t first_end = line.find(" |", 2);
    size_t last_start = line.rfind(" | ");
    if (first_end == std::string::npos || last_start == first_end) continue;
    std::string folder = line.substr(2, first_end - 2);
    if (folder.empty() || folder.back() != '/') continue;  // the head row
    folder.pop_back();
    std::set<std::string>& allowed = table[folder];
    std::string last = line.substr(last_start + 3);
    for (std::sregex_iterator it(last.begin(), last.end(), folder_re), end; it != end; ++it)
      allowed.insert((*it)[1]);
  }
  return table;
}

bool is_test_source(const std::string& name) {
  return name.find("_test.cpp") != std::string::npos || name.find("_testutil.") != std::string::npos;
}

// "file includes path" for every quoted include that leaves the file's
// layer for one its row does not name.
std::vector<std::string> layering_faults(const fs::path& root, const LayerTable& table) {
  std::vector<std::string> faults;
  const std::regex include_re(R"(^\s*#\s*include\s*"([^"]*)\")");
  for (const auto& [folder, allowed] : table) {
    if (!fs::is_directory(root / folder)) {
      faults.push_back(folder + "/ is in the table but not in the tree");
      continue;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      const std::string rel = fs::relative(entry.path(), root).string();
      const bool test = is_test_source(entry.path().filename().string());
      std::ifstream in(entry.path());
      std::string line;
      std::smatch m;
      while (std::getline(in, line)) {
        if (!std::regex_search(line, m, include_re)) continue;
        const std::string path = m[1];
        const std::string top = path.substr(0, path.find('/'));
        if (top == folder || allowed.count(top)) continue;
        if (test && top == "tests" && path.rfind("tests/support/", 0) == 0) continue;
        faults.push_back(rel + " includes " + path);
      }
    }
  }
  return faults;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Layering, EveryIncludeFollowsTheTable) {
  const fs::path root = ZT_SOURCE_DIR;
  LayerTable table = read_layer_table(read_text(root / "docs/architecture.md"));
  // The stack as the build links it; a table that lost a row would check
  // nothing for that folder.
  const std::vector<std::pair<std::string, std::vector<std::string>>> stack = {
      {"platform", {}},
      {"util", {"platform"}},
      {"console", {"util", "platform"}},
      {"data", {"console", "util", "platform"}},
      {"print", {"data", "console", "util", "platform"}},
      {"engine", {"print", "data", "console", "util", "platform"}},
      {"preneed", {"engine", "print", "data", "console", "util", "platform"}},
      {"atneed", {"engine", "print", "data", "console", "util", "platform"}},
      {"collection", {"engine", "print", "data", "console", "util", "platform"}},
  };
  for (const auto& [folder, below] : stack) {
    ASSERT_TRUE(table.count(folder)) << folder << "/ has no row in the layer table";
    EXPECT_EQ(table[folder], std::set<std::string>(below.begin(), below.end()))
        << folder << "/: the table and the CMake stack disagree";
  }
  std::vector<std::string> faults = layering_faults(root, table);
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}

TEST(Layering, UpwardIncludeIsFoundAndTestSupportOnlyInTests) {
  const fs::path root = fs::temp_directory_path() / ("zt_layering_" + std::to_string(getpid()));
  fs::remove_all(root);
  auto write = [&](const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  };
  write("util/dates.cpp", "#include \"util/dates.h\"\n#include \"platform/clock/time_source.h\"\n");
  write("util/bad.cpp", "  #  include \"console/screen.h\"  // upward\n");
  write("util/quiet_test.cpp", "#include \"tests/support/firm_builder.h\"\n");
  write("util/loud.cpp", "#include \"tests/support/firm_builder.h\"\n");
  write("platform/x.h", "#include <sqlite3.h>\n");
  LayerTable table = read_layer_table(
      "## Layers\n\n| Folder | Layer | May include |\n|---|---|---|\n"
      "| platform/ | base | (system only) |\n| util/ | helpers | platform/ |\n\n## Next\n"
      "| console/ | not a layer row | util/ |\n");
  ASSERT_EQ(table.size(), 2u);
  std::vector<std::string> faults = layering_faults(root, table);
  std::sort(faults.begin(), faults.end());
  EXPECT_EQ(faults, (std::vector<std::string>{"util/bad.cpp includes console/screen.h",
                                              "util/loud.cpp includes tests/support/firm_builder.h"}));
  fs::remove_all(root);
}

}  // namespace
}  // namespace zt
