// Shared by the fuzz targets that drive report bodies: a column file
// loaded once, as the definitions every input's runs then use.
#pragma once

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "engine/definitions.h"
#include "engine/report_run.h"
#include "fuzz/fuzz_dir.h"

namespace zt::fuzz {

// Writes `text` as the column file `name` in the scratch directory `dir`,
// loads its `lines` definition lines in a run of `profile` and returns
// the loaded lists; a file that does not load is a fault of the target.
inline Definitions load_column_file(const char* dir, const char* name, const std::string& text, int lines,
                                    const ReportProfile& profile) {
  const std::string path = scratch_dir(dir) + "/" + name;
  write_file(path, text.data(), text.size());
  ReportRun run(profile);
  if (console_start_with_keys(enter_keys(8).c_str()) != 0) std::abort();
  if (load_columns(lines, path.c_str()) != 0) std::abort();
  return run.definitions;
}

}  // namespace zt::fuzz
