// The report definition files read at start-up: the column definition file
// (which general-ledger accounts feed which column list) and the histogram
// definition file (the buckets of the sales profile).
#pragma once

#include <cstdint>

#include "engine/profile.h"  // kMaxColumns

namespace zt {

// One item of a column definition line.
struct ColNode {
  int16_t low;     // first account of the item
  int16_t high;    // last account (equal to low for a single account)
  int16_t column;  // number of the definition line (column list)
  ColNode* next;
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
  HistNode* next;
};

extern ColNode* col_head;
extern HistNode* hist_head;

// Reads `count` definition lines of the column file.  0 when read
// completely; 1 after the error was shown through show_error.
int load_columns(int count, const char* name);

// Reads the whole histogram file.  0, or 1 after the error was shown.
int load_histograms(const char* name);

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

// Forgets both lists (tests; a program loads them once).
void clear_definitions();
// Test aid: allocation of a definition node fails once this many nodes of
// either list exist (-1: no limit).
void set_definition_node_limit_for_testing(int max_nodes);

}  // namespace zt
