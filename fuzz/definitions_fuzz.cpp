// Fuzz target: the column and histogram definition files, edited by hand
// at every firm.  Any bytes must load or be refused with a message; the
// loaded lists are then used the way a report uses them.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "engine/definitions.h"
#include "engine/profile.h"
#include "engine/report_run.h"
#include "fuzz/fuzz_dir.h"
#include "tests/support/program_profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  static const std::string keys = zt::fuzz::enter_keys(64);
  static const std::string path = zt::fuzz::scratch_dir("definitions") + "/SALES.DEF";
  // The first byte picks the loader and the column file's line count.
  int selector = size > 0 ? data[0] : 0;
  if (size > 0) {
    ++data;
    --size;
  }
  zt::fuzz::write_file(path, data, size);
  if (zt::console_start_with_keys(keys.c_str()) != 0) std::abort();
  zt::ReportRun run(zt::pnsales_profile());
  if (selector & 0x80) {
    if (zt::load_histograms(path.c_str()) == 0) {
      for (const zt::HistNode& h : run.definitions.histograms) (void)h.label[0];
    }
  } else if (zt::load_columns(selector & 0x3f, path.c_str()) == 0) {
    for (int account : {-1, 0, 1, 1110, 4000, 9999, 32767, -32768}) zt::map_account(account);
  }
  return 0;
}
