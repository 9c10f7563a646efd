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

// "text, 30 characters", "amount", "date" ...
std::string type_words(const FlatColumn& c) {
  std::string words = column_type_words(c.type);
  if (c.type == ColumnType::kText || c.type == ColumnType::kBlankText || c.type == ColumnType::kControl)
    words += ", up to " + std::to_string(c.width) + (c.type == ColumnType::kControl ? " bytes" : " characters");
  return words;
}

// A table's columns in one line: "service_N_gl_account ... for N = 1 to 18".
struct Line {
  std::string name, type, meaning;
};

std::vector<Line> lines_of(const RecordCodec& codec) {
  std::vector<Line> lines;
  const auto& cols = codec.columns();
  for (size_t i = 0; i < cols.size(); ++i) {
    const FlatColumn& c = cols[i];
    if (c.entry < 0) {
      lines.push_back({c.name, type_words(c), c.meaning});
      continue;
    }
    // The first entry of a table stands for all of them.
    const EntrySpan& e = codec.entries()[c.entry];
    const std::string first = "_1";
    size_t at = c.name.find(first);
    size_t n = 1;
    for (size_t k = static_cast<size_t>(c.entry) + 1; k < codec.entries().size(); ++k) {
      const EntrySpan& other = codec.entries()[k];
      if (other.length != e.length || other.column_count != e.column_count) break;
      const std::string& other_name = cols[other.first_column + (i - e.first_column)].name;
      if (other_name.substr(0, at) != c.name.substr(0, at)) break;
      ++n;
    }
    const bool first_of_table = c.entry == 0 || cols[codec.entries()[c.entry - 1].first_column].name.substr(0, at) !=
                                                    c.name.substr(0, at);
    if (first_of_table) {
      std::string name = c.name;
      name.replace(at, first.size(), "_N");
      lines.push_back({name, type_words(c), std::string(c.meaning) + " (N = 1 to " + std::to_string(n) + ")"});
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
  const RecordCodec codec(*layout);
  const bool man = args.size() == 2;
  for (const Line& l : lines_of(codec)) {
    if (man)
      std::printf(".TP\n.B %s\n%s: %s\n", roff_escape(l.name).c_str(), roff_escape(l.type).c_str(),
                  roff_escape(l.meaning).c_str());
    else
      std::printf("%-28s %-28s %s\n", l.name.c_str(), l.type.c_str(), l.meaning.c_str());
  }
  return 0;
}

}  // namespace zt::ztutil
