// Fuzz target: the preneed contract scan (key 6) and the at-need case scan
// (key 1) over case headers whose location, group, record type and date
// bytes are whatever the input holds, with a period and location chosen by
// the input.  Every scan must end after a bounded number of reads, whatever
// the key bytes hold: a scan that reads more than a few times the records
// of the file is taken as one that would never end.
//
// Input: 9 bytes of selection (location, then start and end as year,
// month, day), then 8 bytes per case header (location, group, record type,
// four date bytes as stored, and a byte choosing between the contract date
// and the case date), at most 24 of them.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "atneed/atneed_body.h"
#include "atneed/cash_service_body.h"
#include "console/console.h"
#include "data/file_table.h"
#include "data/layout.h"
#include "data/package_files.h"
#include "data/record_images.h"
#include "engine/definitions.h"
#include "engine/engine_testutil.h"
#include "engine/groups.h"
#include "engine/page.h"
#include "engine/profile.h"
#include "engine/report_run.h"
#include "engine/run.h"
#include "engine/scan_progress.h"
#include "engine/selection.h"
#include "print/printer.h"
#include "fuzz/fuzz_columns.h"
#include "fuzz/fuzz_dir.h"
#include "preneed/contract_scan.h"
#include "preneed/pnsales_body.h"
#include "util/dates.h"

namespace {

constexpr size_t kSelectionBytes = 9;
constexpr size_t kRecordBytes = 8;
constexpr size_t kMaxRecords = 24;
// Few enough keys that a shown message never runs the script dry: each
// record may show at most two (the detail lookup), the printer's pauses a
// few more.
constexpr int kKeys = 4 * static_cast<int>(kMaxRecords) + 64;

// The column lists both scans' runs use, loaded once.
zt::Definitions& loaded_columns() {
  static zt::Definitions* d = new zt::Definitions;
  return *d;
}

void open_firm_once() {
  static bool done = [] {
    static zt::test::OpenFirm* firm = new zt::test::OpenFirm({zt::LocationSpec{}}, zt::fuzz::enter_keys(8));
    if (!firm->ok()) std::abort();
    std::atexit([] { delete firm; });
    if (const char* capture = std::getenv("ZTLPT1")) unlink(capture);
    setenv("ZTLPT1", "/dev/null", 1);
    std::string defs;
    for (int i = 0; i < 12; ++i) defs += "1000-5999\n";
    loaded_columns() = zt::fuzz::load_column_file("scan", "CSHDV.DAT", defs, 12, zt::cashadv_report_profile());
    return true;
  }();
  (void)done;
}

// A valid date from three bytes, as the selection dialogue only makes those.
zt::PackedDate selection_date(const uint8_t* b) {
  return zt::make_date(1 + b[2] % 28, 1 + b[1] % 12, 1990 + b[0] % 20);
}

// One case header from eight input bytes: small locations and a few
// groups, so that scans meet neighbours, and the date bytes as given.
std::string header_of(const uint8_t* b, size_t index) {
  static const char* const kGroups[] = {"ALPHA", "BETA", "", "\xFF\xFF"};
  zt::CaseSpec c;
  c.name = "CASE" + std::to_string(index);
  c.account = std::to_string(index);
  c.location = static_cast<int8_t>(b[0]) % 4;
  c.group = kGroups[b[1] % 4];
  c.record_type = static_cast<char>("PRSABTX"[b[2] % 7]);
  const zt::PackedDate date = b[3] | b[4] << 8 | static_cast<zt::PackedDate>(b[5]) << 16 |
                              static_cast<zt::PackedDate>(b[6]) << 24;
  if (b[7] & 1) c.contract_date = date;
  if (b[7] & 2 || !(b[7] & 1)) c.case_date = date;
  c.with_detail = false;
  return zt::case_header_record(c);
}

// Replaces the case header file's records by `records`, through the open
// file (creating the file afresh for every input would cost most of the
// time).
void load_headers(const std::vector<std::string>& records) {
  zt::FileEntry* cases = zt::_file[zt::kFileZt1];
  uint8_t key[zt::kKeyBufferSize] = {};
  while (zt::bt_get(cases, key, zt::kOpGetFirst, 0) == 0)
    if (zt::bt_delete(cases, 0) != 0) std::abort();
  for (const std::string& r : records) {
    std::memcpy(cases->rec_buf, r.data(), r.size());
    cases->rec_len = static_cast<uint16_t>(r.size());
    if (zt::bt_insert(cases, key, 0) != 0) std::abort();
  }
}

long g_steps = 0;
long g_step_limit = 0;

void run_scan(const char* which, const zt::ReportProfile& profile, const zt::Selection& selection,
              int (*scan)()) {
  zt::ReportRun run(profile);
  run.definitions = loaded_columns();
  run.selection = selection;
  const std::string keys = zt::fuzz::enter_keys(kKeys);
  if (zt::console_start_with_keys(keys.c_str()) != 0) std::abort();
  g_steps = 0;
  zt::set_scan_step_observer([which] {
    if (++g_steps > g_step_limit) {
      std::fprintf(stderr, "the %s scan read %ld records and would not end\n", which, g_steps);
      std::abort();
    }
  });
  scan();
  zt::set_scan_step_observer(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSelectionBytes || size > kSelectionBytes + kMaxRecords * kRecordBytes) return 0;
  open_firm_once();
  std::vector<std::string> records;
  for (size_t at = kSelectionBytes; at + kRecordBytes <= size; at += kRecordBytes)
    records.push_back(header_of(data + at, records.size()));
  load_headers(records);

  zt::Selection sel;
  sel.location = static_cast<int16_t>(data[0] % 4);
  sel.start_date = selection_date(data + 1);
  sel.end_date = selection_date(data + 4);
  if (zt::day_number(sel.end_date) < zt::day_number(sel.start_date)) std::swap(sel.start_date, sel.end_date);
  // Each record is read at most once going on, once where a repositioning
  // lands and once more after landing on itself.
  g_step_limit = 3 * static_cast<long>(records.size()) + 4;

  run_scan("preneed", zt::pnsales_report_profile(), sel, [] {
    return zt::scan_preneed_contracts(zt::ContractScanSpec{}, false);
  });
  run_scan("at-need", zt::cashadv_report_profile(), sel, [] { return zt::scan_atneed_cases(zt::cash_service_body()); });
  zt::print_flush();
  return 0;
}
