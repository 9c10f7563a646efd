// The plain files of fixed-length records that the package defines beside
// its data files: the workstation file info.NNN (one record) and the
// printer definition file zt.prn (one record per printer).
#pragma once

#include <string>
#include <vector>

#include "data/record_columns.h"

namespace zt::ztutil {

// Reads the file's records; false after the fault was printed (a missing
// file, or a size that is no whole number of records).
bool read_plain_records(const std::string& path, const RecordLayout& layout, std::vector<std::string>* records);

// Writes the records as the whole file, in one step: the path holds the
// old content or the new, never a part.  False after the fault was printed.
bool write_plain_records(const std::string& path, const std::vector<std::string>& records);

}  // namespace zt::ztutil
