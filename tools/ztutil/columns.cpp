// ztutil columns FILE [--man]
//
// The columns that export writes and import takes for a file whose layout
// the package defines: name, type and meaning, from the layout itself.
// With --man, the same as the rows of a manual page table, for the pages
// of section 5.
#include <cstdio>

#include "data/record_columns.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

namespace {

// One line per column; a table's entry columns once each, for every N.
struct Line {
  std::string name, type, meaning;
};

std::string type_words(const Column& c) {
  std::string words = column_type_words(c.type);
  if (c.type == ColumnType::kText || c.type == ColumnType::kBlankText || c.type == ColumnType::kControl)
    words += ", up to " + std::to_string(c.width) + (c.type == ColumnType::kControl ? " bytes" : " characters");
  return words;
}

std::vector<Line> lines_of(const RecordLayout& layout) {
  std::vector<Line> lines;
  for (uint32_t i = 0; i < layout.column_count; ++i) {
    const Column& c = layout.columns[i];
    if (c.type != ColumnType::kTable) {
      lines.push_back({c.name, type_words(c) + "; offset " + std::to_string(c.offset), c.meaning});
      continue;
    }
    for (uint32_t k = 0; k < c.entry_columns; ++k) {
      const Column& e = c.entry[k];
      std::string name = std::string(c.name) + "_N";
      if (c.entry_columns > 1) name += std::string("_") + e.name;
      lines.push_back({name,
                       type_words(e) + "; offset " + std::to_string(c.offset + e.offset) + " + " +
                           std::to_string(c.stride) + " x (N - 1)",
                       std::string(e.meaning) + "; " + c.meaning + ", N = 1 to " + std::to_string(c.width) +
                           " (an unused line: every cell empty)"});
    }
  }
  return lines;
}

std::string roff_escape(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch == '\\') out += "\\e";
    else if (ch == '-') out += "\\-";
    else out.push_back(ch);
  }
  return out;
}

}  // namespace

int cmd_columns(const Args& args) {
  if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--man"))
    return fail("usage: ztutil columns FILE [--man]");
  const RecordLayout* layout = find_record_layout(args[0]);
  if (layout == nullptr) return fail("the package defines no record layout for " + args[0]);
  const bool man = args.size() == 2;
  if (man)
    std::printf(".SS %s: %s records of %u bytes\n", roff_escape(layout->file).c_str(), layout->title, layout->length);
  for (const Line& l : lines_of(*layout)) {
    if (man)
      std::printf(".TP\n.B %s\n%s: %s\n", roff_escape(l.name).c_str(), roff_escape(l.type).c_str(),
                  roff_escape(l.meaning).c_str());
    else
      std::printf("%s\n    %s\n    %s\n", l.name.c_str(), l.type.c_str(), l.meaning.c_str());
  }
  return 0;
}

}  // namespace zt::ztutil
