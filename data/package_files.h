// The built-in definitions of the package's data files: record length,
// keys and their segments, as the record manager's Create operation takes
// them.  They are the files' one description: the file table takes its
// record lengths and keys from here, the data utility and the test firms
// create the files from them; the report programs never create them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/file_spec.h"

namespace zt {

// A file of the package: its name and its one description.
struct FileDefinition {
  std::string kind;  // the file's name without the slash: "zt1", "ar", ...
  FileSpec spec;
};

// The definitions of the 19 files of the file table, in its order.
const std::vector<FileDefinition>& package_file_definitions();

// The definition of one file by kind ("zt1"; a leading "/" is ignored), or
// nullptr when the package has no such file.
const FileDefinition* find_package_file(std::string_view kind);

// Creates the package's file of that kind at `path`.  With `replace` an
// existing file is replaced, otherwise it is refused (status 59).  Returns
// the record manager status, or kStatusInvalidOperation when the kind is
// unknown.
[[nodiscard]] int create_package_file(const std::string& path, std::string_view kind, bool replace = false);

// One file opened through the record manager (with the open mode), closed
// again when it goes out of scope.
class DataFile {
 public:
  DataFile(const std::string& path, int mode);
  ~DataFile() { close(); }
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  // The status of the open.
  int status() const { return status_; }
  // One record manager call on the file.
  int call(int op, void* data, uint16_t* len, int key_num) { return BTRV(op, pos_blk_, data, len, key_, key_num); }
  // Many Inserts at once (btrv_insert_many).
  int insert_many(const std::vector<std::string>& records, size_t* inserted) {
    return btrv_insert_many(pos_blk_, records, inserted);
  }
  // Closes the file (nothing when it is not open); the status of Close.
  int close();

 private:
  uint8_t pos_blk_[kPosBlockSize] = {};
  char key_[kKeyBufferSize + 1] = {};
  int status_ = kStatusFileNotOpen;
  bool open_ = false;
};

// Inserts the records into the existing file at `path`, in order.  When one
// is refused, the records this call inserted before it are deleted again, so
// that the file is left as it was; `*failed` is then the refused record's
// index (records.size() when the file itself failed).  Returns the record manager status (0 when all went in).
[[nodiscard]] int insert_records(const std::string& path, const std::vector<std::string>& records, size_t* failed);

// The key number that reads records in the order they are stored (by
// Step First and Step Next), the order they went in.
inline constexpr int kStoredOrder = -1;

// Reads every record of the file in the order of key `key_num` (or in
// stored order for kStoredOrder) and hands each to `fn`.  Returns 0 at the end of the file, or the status that
// stopped the reading.
[[nodiscard]] int read_records(const std::string& path, int key_num, const std::function<void(std::string_view)>& fn);

// The file's specification and record count through Stat.  Returns the
// record manager status (kStatusIoError when the answer is malformed).
[[nodiscard]] int stat_file(const std::string& path, FileSpec* spec, uint32_t* record_count);

// A readable description of a file specification: one line for the file,
// one per key with its segments (position, length, type, flags).
std::string describe_definition(const FileSpec& spec);

}  // namespace zt
