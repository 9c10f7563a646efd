// The description of a data file: record length, page size, flags, keys
// and their segments, and the alternate collating sequence.  It is the one
// description every layer uses: the record manager reads it from the
// Create specification and writes it back out by Stat; the package's file
// definitions, the file table and the sort files hold their files' in it
// and build their Create specifications with the one serializer below.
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

// A key of those segments, in order, with the summary fields filled.
KeyDef make_key(std::vector<SpecSegment> segments);

// Reads a Create specification of `len` bytes.  Returns 0 and fills `spec`,
// or the status that Create answers for the fault (22 when the buffer ends
// early, 26 for the number of keys, 27 for a segment outside the record,
// 28 for the record length, 29 for a key longer than the key buffer).
[[nodiscard]] int parse_file_spec(const uint8_t* buf, size_t len, FileSpec* spec);

// Writes the file specification in the Create layout: the 16-byte file
// block, a 16-byte block per segment (every segment of a key but its last
// says "more segments follow", whatever its flags hold), then, when the
// file specification has one, the alternate collating sequence.  `record_count` goes into
// the file block's unused bytes (offset 6..9), as Stat answers it (0 for
// Create).
std::string serialize_file_spec(const FileSpec& spec, uint32_t record_count = 0);

// The record count of a Stat answer (bytes 6..9 of its file block); 0 when
// the answer is shorter than a file block.
uint32_t stat_record_count(const uint8_t* buf, size_t len);

}  // namespace zt
