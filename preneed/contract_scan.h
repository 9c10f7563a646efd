// The record scan shared by the preneed summary reports: the preneed
// contracts of the selected location and period, read from the case header
// file in the order of key 6 (location, group, contract date).
//
// The scan reads only the period: the first contract of a group that lies
// before the period repositions to the start date within the group (Get
// Greater or Equal), the first one after the end repositions past the rest
// of the group (Get Greater).  Each group thus costs at most two reads
// outside the period.
//
// For every contract in the period it applies the group breaks, fetches the
// case detail record, lets the program fill the contract's column amounts,
// prints the detail line in detail mode and adds the contract to its group.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "data/file_table.h"

namespace zt {

// Which set of trace messages the program shows.
enum class ContractTrace {
  // pnsales: "Record too early: %s" and "Looking after: ..." both end the
  // scan on QUIT; "name: %.30s-%d group: '%.16s' date: %s".
  kSales,
  // pnmerch and pnservice: no message before the period, "Looking after:
  // ..." ignores QUIT; "name: %s-%d group: '%.16s' date: %s %ld".
  kMerchandise,
};

struct ContractScanSpec {
  ContractTrace trace_style = ContractTrace::kSales;
  // Fills the contract's column amounts (the active profile's N columns,
  // already zero) from the header and detail records loaded in the buffers
  // of "/zt1" and "/zt2"; feeds and closes the histograms.
  std::function<void(double* amounts)> fill_amounts;
  // Prints the detail line's fields beyond its start (account number, name,
  // date and director, printed by the scan) on `line`; nullptr prints the
  // amounts only.
  std::function<void(int line, const double* amounts)> print_detail;
  // Tells the record manager what fill_amounts looks up for these
  // contracts of the period (their headers, in the order they are handled
  // next), beside their details and the locations; nullptr when it looks
  // up nothing more.
  std::function<void(const std::vector<const uint8_t*>& headers)> hint_lookups;
};

// Runs the scan.  Returns kScanEnded when it ended (end of file, the first
// contract of another location, an error status, QUIT at a trace message
// that ends the scan, a failed group allocation) with the status of the
// last call in btrv_errno; kScanStopped when the operator answered the
// per-contract trace message with QUIT (the program ends quietly).
[[nodiscard]] int scan_preneed_contracts(const ContractScanSpec& spec, bool trace);

// The credits_as_allowances flag of the loaded header's location (the
// first location when its number is invalid); false when the location
// cannot be read.
bool contract_credits_as_allowances();

// The record manager call the scan reads the case header file with
// (bt_get unless replaced).  Tests wrap it to count the scan's reads.
using HeaderReader = int (*)(FileEntry* entry, void* key, int op, int key_num);
void set_header_reader(HeaderReader reader);

}  // namespace zt
