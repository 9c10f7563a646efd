// The table of the package's 19 data files and the small file layer that
// every record manager call of the report code goes through.
//
// Paths are a data directory (ZTREST, ZTDATA, ZTSURV, ZTARPT, ZTXTRA,
// ZTINFO; default "/zt") followed directly by the file's name ("/zt1").
// Each call of the file layer leaves its status in `btrv_errno`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/file_spec.h"

namespace zt {

inline constexpr int kFileCount = 19;
inline constexpr int kPathSize = kMaxPathLength + 1;
inline constexpr int kSharedBufferSize = 421;

// Indexes of the file table.
enum FileIndex : int {
  kFileZt1 = 0, kFileZt2 = 1, kFileSur = 2, kFileAr = 3, kFileFd = 4,
  kFileClrgy = 5, kFileDocs = 6, kFileCemt = 7, kFileHosp = 8, kFileTodo = 9,
  kFileFolders = 10, kFileInfo = 11, kFilePnrec = 12, kFilePn = 13,
  kFilePnFnce = 14, kFileTw = 15, kFileGroup = 16, kFileVendor = 17,
  kFileStatus = 18,
};

// One open (or openable) data file.
struct FileEntry {
  char path[kPathSize];   // NUL-terminated; empty when the path was refused
  uint16_t rec_len;       // data length passed in and out on every call
  uint16_t buf_size;      // capacity of rec_buf (0: take rec_len)
  uint8_t pos_blk[kPosBlockSize];
  uint8_t* rec_buf;       // record buffer: reads fill it, inserts take it
  uint16_t record_length; // the file's record length, what Insert stores
                          // (0: take rec_len)
  bool open_for_run;      // opened by bt_open_for_run and not closed since
  // The file's description (record length, keys, segments): the package's
  // definition for a table entry, the sort file's own for a sort file.
  const FileSpec* spec;
};

// The entries of the open file table; empty (nullptr) while none is open.
extern FileEntry* _file[kFileCount];
// Status of the last call of the file layer.
extern int16_t btrv_errno;

// The data directories as the environment gives them.
std::string rest_dir();
std::string data_dir();
std::string surv_dir();
std::string arpt_dir();
std::string xtra_dir();
std::string info_dir();

// Sets `entry->path` to dir + name.  Returns false (path left empty) when it
// would exceed the path limit; the caller reports the open failure.
bool set_entry_path(FileEntry* entry, const std::string& dir, const char* name);

// The path to show in messages about the entry: its path, or for a table
// entry whose path was refused as too long, the whole refused path.
std::string entry_path_text(const FileEntry* entry);

// A message as one screen row: a line end closing the text is dropped (it
// would show as a character cell).
std::string message_line(std::string text);

// File layer.  Each returns the status and stores it in btrv_errno, but for
// bt_getpos, which returns the 4-byte position or 0 when the call fails.
[[nodiscard]] int bt_open(FileEntry* entry, int mode);
[[nodiscard]] int bt_close(FileEntry* entry);
// Opens a file that the run reads again and again (the A/R file for each
// contract, the location file for each location or page) once for the run:
// the first successful call opens it as bt_open does, later calls find it
// open and return 0 without a record manager call, and close_files (or a
// bt_close) closes it.  A failed open leaves the entry closed, so the next
// call tries the open again and its caller reports it again, as an open per
// use did.
[[nodiscard]] int bt_open_for_run(FileEntry* entry, int mode);
[[nodiscard]] int bt_get(FileEntry* entry, void* key, int op, int key_num);
[[nodiscard]] int bt_insert(FileEntry* entry, void* key, int key_num);
[[nodiscard]] int bt_delete(FileEntry* entry, int key_num);
uint32_t bt_getpos(FileEntry* entry);
[[nodiscard]] int bt_getdirect(FileEntry* entry, void* key, uint32_t position, int key_num);
[[nodiscard]] int bt_reset();
// Tells the record manager that Get Equal / Get Greater or Equal calls on
// `key_num` with these key buffers follow (btrv_prefetch): on the database
// server they are then read in one statement, while the caller goes on.
// A hint: its status is
// answered but not stored, and the calls that follow report for
// themselves.
int bt_prefetch(FileEntry* entry, int key_num, const std::vector<std::string>& key_values);
// The same hint for bt_getdirect calls on these positions.
int bt_prefetch_positions(FileEntry* entry, const std::vector<uint32_t>& positions);

// The file table of a run: the 19 entries and their record buffers, shown
// through `_file` while it is open.  A table that goes away closes its
// files, so no way out of a run leaves them open; a run sequence still
// closes them itself where the order of its last steps matters.  One table
// is open at a time: opening one closes the one open before.
class FileTable {
 public:
  FileTable() = default;
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Builds the entries and opens "/zt1" and "/zt2" with the mode.  Returns
  // 0, or 1 after the operator has seen the failure (everything closed
  // again, or, after an allocation failure, closed by close()).
  [[nodiscard]] int open(int mode);
  // Closes every entry (reporting failures other than 3 and 20), frees the
  // entries and buffers, resets the record manager.  Safe when not open
  // and twice in a row.
  void close();
  bool is_open() const { return open_; }
  // The whole path of entry `index` when it was refused as too long.
  const std::string& refused_path(int index) const { return refused_paths_[index]; }

 private:
  bool open_ = false;
  std::unique_ptr<FileEntry> entries_[kFileCount];
  // The entries' record buffers.  The location file's is the front of the
  // company area (data/company.h), so it is not owned here.
  std::unique_ptr<uint8_t[]> shared_buffer_;
  std::unique_ptr<uint8_t[]> own_buffers_[kFileCount];
  // Paths refused as too long, kept whole for the messages.
  std::string refused_paths_[kFileCount];
};

// Front doors to a table of the process (tests, tools): open_files opens
// it as FileTable::open does; close_files closes whichever table is open
// (and resets the record manager when none is).
[[nodiscard]] int open_files(int mode);
void close_files();

}  // namespace zt
