// The built-in definitions of the package's data files: record length,
// keys and their segments, as the record manager's Create operation takes
// them.  The data utility and the test firms create the files from these;
// the report programs never create them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zt {

// One key segment as the Create specification describes it.
struct SegmentDef {
  uint16_t position = 0;  // counted from 1
  uint16_t length = 0;
  uint16_t flags = 0;     // SegmentFlag bits (platform/recmgr/btrv.h)
  uint8_t type = 0;       // ExtendedType, meaningful with kSegExtendedType
  uint8_t null_value = 0;
};

// A key is its segments in order; every segment but the last carries
// kSegMoreSegments in the Create buffer (added when the buffer is built).
using KeyDefinition = std::vector<SegmentDef>;

struct FileDefinition {
  std::string kind;  // the file's name without the slash: "zt1", "ar", ...
  uint16_t record_length = 0;
  uint16_t page_size = 4096;
  uint16_t file_flags = 0;
  uint16_t preallocation = 0;
  std::vector<KeyDefinition> keys;
  // Alternate collating sequence, written when some segment carries
  // kSegAltCollate.
  std::string alt_name;  // up to 8 characters
  std::vector<uint8_t> alt_table;  // 256 bytes when used
};

// The definitions of the 19 files of the file table, in its order.
const std::vector<FileDefinition>& package_file_definitions();

// The definition of one file by kind ("zt1"; a leading "/" is ignored), or
// nullptr when the package has no such file.
const FileDefinition* find_package_file(std::string_view kind);

// The Create data buffer: the 16-byte file block, a 16-byte block per
// segment, then (when a segment uses it) 0xAC, the 8-character sequence
// name and the 256-byte table.  `record_count` goes into the file block's
// bytes 6..9, as Stat answers it (0 for Create).
std::string build_create_buffer(const FileDefinition& def, uint32_t record_count = 0);

// Reads a buffer in the Create layout (as Stat answers it) back into a
// definition.  Returns false when it is malformed or cut short.
bool parse_create_buffer(std::string_view buf, FileDefinition* def, uint32_t* record_count);

// Creates the package's file of that kind at `path`.  With `replace` an
// existing file is replaced, otherwise it is refused (status 59).  Returns
// the record manager status, or kStatusInvalidOperation when the kind is
// unknown.
int create_package_file(const std::string& path, std::string_view kind, bool replace = false);

// Inserts the records into the existing file at `path`, in order.  When one
// is refused, the records this call inserted before it are deleted again, so
// that the file is left as it was; `*failed` is then the refused record's
// index (records.size() when the file itself failed).  Returns the record manager status (0 when all went in).
int insert_records(const std::string& path, const std::vector<std::string>& records, size_t* failed);

// Reads every record of the file in the order of key `key_num` and hands
// each to `fn`.  Returns 0 at the end of the file, or the status that
// stopped the reading.
int read_records(const std::string& path, int key_num, const std::function<void(std::string_view)>& fn);

// The file's specification and record count through Stat.  Returns the
// record manager status (kStatusIoError when the answer is malformed).
int stat_file(const std::string& path, FileDefinition* def, uint32_t* record_count);

// A readable description of a definition: one line for the file, one per
// key with its segments (position, length, type, flags).
std::string describe_definition(const FileDefinition& def);

}  // namespace zt
