// The description of a data file: record length, keys and their segments,
// and the alternate collating sequence.  It is read from the Create
// specification the caller passes in the data buffer, kept with the file,
// and written back out by Stat in the same layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zt {

struct SpecSegment {
  uint16_t position = 0;  // counted from 1
  uint16_t length = 0;
  uint16_t flags = 0;     // SegmentFlag bits
  uint8_t type = 0;       // ExtendedType when kSegExtendedType is set
  uint8_t null_value = 0;
};

struct KeyDef {
  std::vector<SpecSegment> segments;
  uint16_t length = 0;      // sum of the segment lengths
  bool duplicates = false;  // from the first segment's flag
  bool null_all = false;    // some segment carries kSegNullAll
  bool null_any = false;    // some segment carries kSegNullAny
};

struct FileSpec {
  uint16_t record_length = 0;
  uint16_t page_size = 0;
  uint16_t file_flags = 0;
  uint16_t preallocation = 0;
  std::vector<KeyDef> keys;
  bool has_alt_sequence = false;
  char alt_name[8] = {};
  uint8_t alt_table[256] = {};
};

// File flag: records may be longer than the record length.
inline constexpr uint16_t kFileVariableLength = 0x0001;
// Most keys a file may have.
inline constexpr int kMaxKeys = 119;

// Reads a Create specification of `len` bytes.  Returns 0 and fills `spec`,
// or the status that Create answers for the fault (22 when the buffer ends
// early, 26 for the number of keys, 27 for a segment outside the record,
// 28 for the record length, 29 for a key longer than the key buffer).
[[nodiscard]] int parse_file_spec(const uint8_t* buf, size_t len, FileSpec* spec);

// Writes the file specification in the Create layout.  `record_count` goes into
// the file block's unused bytes (offset 6..9), as Stat answers it.
std::string serialize_file_spec(const FileSpec& spec, uint32_t record_count);

}  // namespace zt
