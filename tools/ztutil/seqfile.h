// Sequential files: per record its length in decimal ASCII, a comma, the
// record's bytes, CR and LF; an optional 0x1A (end-of-file mark) ends it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zt::ztutil {

// Longest record a sequential file may hold (the record manager's data
// length is 16 bits).
inline constexpr size_t kMaxSeqRecord = 65535;

struct SeqFault {
  size_t line = 0;    // 1-based: the record's line
  size_t offset = 0;  // 0-based byte offset of the first wrong or missing byte
  std::string what;
};

// Parses the whole file.  Returns true and the records, or false and the
// first fault (records is then empty).
bool parse_seq_file(std::string_view content, std::vector<std::string>* records, SeqFault* fault);

// One record in sequential form.
std::string seq_record(std::string_view record);

}  // namespace zt::ztutil
