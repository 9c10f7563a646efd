// The report definition files read at start-up: the column definition file
// (which general-ledger accounts feed which column list) and the histogram
// definition file (the buckets of the sales profile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/profile.h"  // kMaxColumns

namespace zt {

// One item of a column definition line.
struct ColNode {
  int16_t low;     // first account of the item
  int16_t high;    // last account (equal to low for a single account)
  int16_t column;  // number of the definition line (column list)
};

// One bucket line of the histogram file.
struct HistNode {
  double bound;       // the bucket's upper limit
  int16_t low;        // account range of the histogram
  int16_t high;
  int16_t count;      // sales counted in this bucket
  int16_t histogram;  // histogram number (0, 1, 2, ...); -1 once printed
  double amount;      // per-sale accumulator (first node of a range only)
  char label[21];     // caption (first node of a range only)
};

// Most items a column file may hold: more than its definition lines (at
// most kMaxColumns of at most 98 characters) can name.
inline constexpr size_t kMaxColumnItems = kMaxColumns * 64;
// Most bucket lines a histogram file may hold.
inline constexpr size_t kMaxHistogramLines = 4096;

// The definition lists of a run, in file order.
struct Definitions {
  std::vector<ColNode> columns;
  std::vector<HistNode> histograms;
  // Beyond these the next item or line is "error allocating space".
  size_t column_capacity = kMaxColumnItems;
  size_t histogram_capacity = kMaxHistogramLines;
};

// The run's definition lists (engine/report_run.h).
Definitions& definitions();

// Reads `count` definition lines of the column file.  0 when read
// completely; 1 after the error was shown through show_error.
[[nodiscard]] int load_columns(int count, const char* name);

// Reads the whole histogram file.  0, or 1 after the error was shown.
[[nodiscard]] int load_histograms(const char* name);

// The column lists fed by an account, in list order, ending with -1.
struct AccountColumns {
  int16_t list[kMaxColumns + 1];
  // Set when more items matched than the room of the program's columns;
  // the numbers beyond the room were dropped.
  bool truncated;
};

// Every column list number whose item holds the account (a number twice
// when two items of one line hold it).  Room: the active profile's column
// count (at most kMaxColumns) plus the end mark.
AccountColumns map_account(int account);

}  // namespace zt
