#include "engine/definitions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "console/screen.h"
#include "engine/report_run.h"
#include "util/status_words.h"
#include "util/text.h"

namespace zt {

Definitions& definitions() { return current_run().definitions; }

namespace {

// The line buffer of the definition files holds 100 bytes: a line must end
// within its first 99 characters.
constexpr int kLineRoom = 99;
constexpr int kLabelWidth = 20;

// One read of the line buffer: up to 99 characters, through a line feed.
struct LineRead {
  std::string text;  // without the line feed (and a carriage return before it)
  bool complete;     // a line feed ended it
};

// Reads the next line; false at end of file (nothing read).
bool read_line(std::FILE* f, LineRead* out) {
  out->text.clear();
  out->complete = false;
  int c = 0;
  while (static_cast<int>(out->text.size()) < kLineRoom && (c = std::fgetc(f)) != EOF) {
    if (c == '\r') {
      // Files written on DOS end their lines with CR LF: one line end.
      int next = std::fgetc(f);
      if (next == '\n') c = next;
      else if (next != EOF) std::ungetc(next, f);
    }
    if (c == '\n') {
      out->complete = true;
      break;
    }
    out->text.push_back(static_cast<char>(c));
  }
  if (!out->complete && out->text.empty()) return false;
  // The line is handled as text: it ends at a zero byte.
  out->text.resize(std::string(out->text.c_str()).size());
  return true;
}

// True, after the message, when reading the file failed rather than
// reaching its end (a directory, a device or disk fault): what was read
// cannot be trusted to be the whole file.
bool unreadable(std::FILE* f, const char* name) {
  if (!std::ferror(f)) return false;
  int err = errno;
  show_error(strprintf("Can't open %s, error %s", name, errno_with_words(err).c_str()));
  return true;
}

bool is_comment(const LineRead& line) { return !line.text.empty() && line.text[0] == ';'; }

// Decimal integer after optional leading blanks, up to the first non-digit;
// 0 without digits.  Held to the range of an account number.
int16_t read_account(const std::string& text, size_t pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  long value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    if (value > INT16_MAX) value = INT16_MAX;
    ++pos;
  }
  return static_cast<int16_t>(value);
}

// Appends a zero-filled node to the list; nullptr when the list holds as
// many as it may, or no memory is left.
template <typename Node>
Node* append_node(std::vector<Node>& list, size_t capacity) {
  if (list.size() >= capacity) return nullptr;
  try {
    list.push_back(Node{});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return &list.back();
}

// Appends one node per item of the definition line `number`.  False after
// an allocation failure (message shown; the rest of the line is skipped).
bool add_column_items(const std::string& text, int number) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('+', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    Definitions& d = definitions();
    const bool first = d.columns.empty();
    ColNode* n = append_node(d.columns, d.column_capacity);
    if (!n) {
      if (first) show_error("error allocating space for col_head");
      else show_error(strprintf("error allocating space for col[%d].", number));
      return false;
    }
    n->column = static_cast<int16_t>(number);
    size_t dash = item.find('-');
    if (dash == std::string::npos) {
      n->low = n->high = read_account(item, 0);
    } else {
      n->low = read_account(item.substr(0, dash), 0);
      n->high = read_account(item, dash + 1);
    }
  }
  return true;
}

// Fills a bucket node from its line; the message of a format error, or
// nullptr.
const char* parse_bucket(const std::string& text, HistNode* n) {
  size_t comma = text.find(',');
  if (comma == std::string::npos) return "Invalid %s format: missing comma.";
  n->bound = std::strtod(text.substr(0, comma).c_str(), nullptr);
  size_t hyphen = text.find('-', comma + 1);
  if (hyphen == std::string::npos) return "Invalid %s format: missing hyphen.";
  n->low = read_account(text, comma + 1);
  n->high = read_account(text, hyphen + 1);
  return nullptr;
}

// Histogram number of the node's range, and its label when the range is
// new: the nodes before it are those of the lines read before.
void number_bucket(const std::string& text, HistNode* n) {
  int next_free = 0;
  for (const HistNode& h : definitions().histograms) {
    if (&h == n) break;
    if (h.low == n->low && h.high == n->high) {
      n->histogram = h.histogram;
      return;
    }
    if (h.histogram >= next_free) next_free = h.histogram + 1;
  }
  n->histogram = static_cast<int16_t>(next_free);
  size_t hyphen = text.find('-', text.find(',') + 1);
  size_t slash = text.find('/', hyphen + 1);
  if (slash != std::string::npos) {
    std::string label = text.substr(slash + 1, kLabelWidth);
    std::snprintf(n->label, sizeof n->label, "%s", label.c_str());
  }
}

}  // namespace

int load_columns(int count, const char* name) {
  std::FILE* f = std::fopen(name, "r");
  if (!f) {
    show_error(strprintf("Can't open %s, error %s", name, errno_with_words(errno).c_str()));
    return 1;
  }
  bool error = false;
  int lines = 0;
  LineRead line;
  while (lines < count && read_line(f, &line)) {
    if (is_comment(line)) continue;
    if (!line.complete) {
      show_error(strprintf("Invalid %s format: line %d too long.", name, lines + 1));
      error = true;
      break;
    }
    if (!add_column_items(line.text, lines)) error = true;
    ++lines;
  }
  if (!error && unreadable(f, name)) error = true;
  std::fclose(f);
  if (error) return 1;
  if (lines < count) {
    show_error(strprintf("Invalid %s format: not enough lines.", name));
    return 1;
  }
  return 0;
}

int load_histograms(const char* name) {
  std::FILE* f = std::fopen(name, "r");
  if (!f) {
    show_error(strprintf("Can't open %s, error %s", name, errno_with_words(errno).c_str()));
    return 1;
  }
  bool error = false;
  int lines = 0;
  LineRead line;
  while (read_line(f, &line)) {
    if (is_comment(line)) continue;
    if (!line.complete) {
      show_error(strprintf("Invalid %s format: line %d too long.", name, lines + 1));
      error = true;
      break;
    }
    Definitions& d = definitions();
    const bool first = d.histograms.empty();
    HistNode* n = append_node(d.histograms, d.histogram_capacity);
    if (!n) {
      if (first) show_error("error allocating space for hist_head");
      else show_error(strprintf("error allocating space for hist[%d].", lines));
      error = true;
      break;
    }
    if (const char* fault = parse_bucket(line.text, n)) {
      d.histograms.pop_back();
      show_error(strprintf(fault, name));
      error = true;
      break;
    }
    number_bucket(line.text, n);
    ++lines;
  }
  if (!error && unreadable(f, name)) error = true;
  std::fclose(f);
  return error ? 1 : 0;
}

AccountColumns map_account(int account) {
  AccountColumns result;
  for (int16_t& c : result.list) c = -1;
  result.truncated = false;
  int room = active_profile().column_count();
  if (room <= 0 || room > kMaxColumns) room = kMaxColumns;
  int used = 0;
  for (const ColNode& n : definitions().columns) {
    if (n.low <= account && account <= n.high) {
      if (used == room) {
        result.truncated = true;
        break;
      }
      result.list[used++] = n.column;
    }
  }
  return result;
}

}  // namespace zt
