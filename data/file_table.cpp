/*
 * Wraps the record manager's calls for one file entry each, and builds and clears the table of
 * entries that `_file` shows. FileTable::open gives the entries their path, record length and
 * buffer but opens only the two case files; the others wait for a bt_open or bt_open_for_run.
 * Entries with the shared buffer overwrite one another's record, so a caller must copy what it
 * still needs before reading through another of them. One table is open at a time, and closing it
 * also resets the record manager.
 */
#include "data/file_table.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

#include "console/answers.h"
#include "console/clock.h"
#include "console/keyboard.h"
#include "console/program_style.h"
#include "console/screen.h"
#include "data/company.h"
#include "data/layout.h"
#include "data/package_files.h"
#include "util/status_words.h"
#include "util/text.h"

namespace zt {

// Borrowed pointers: the open FileTable owns the entries, and its close sets them back to null.
FileEntry* _file[kFileCount] = {};
// Status of the last wrapped call; the prefetch wrappers return theirs without storing it here.
int16_t btrv_errno = 0;

namespace {

enum class Dir { kData, kSurv, kArpt, kXtra, kInfo };
// A kOwn record survives reads of other files, a kShared one does not, and kNone has no buffer at
// all.
enum class Buffer { kOwn, kShared, kNone };

// Where each file of the table lives and which record buffer it reads
// into; its name and description are the package's definition of the same
// index (data/package_files.h).
struct TableRow {
  Dir dir;
  Buffer buffer;
};

// Rows are matched by position with the file indexes and with package_file_definitions, so a file
// added or moved in one must be added or moved in all three.
const TableRow kTable[kFileCount] = {
    {Dir::kData, Buffer::kOwn},     // zt1
    {Dir::kData, Buffer::kOwn},     // zt2
    {Dir::kSurv, Buffer::kShared},  // sur
    {Dir::kArpt, Buffer::kShared},  // ar
    {Dir::kXtra, Buffer::kShared},  // fd
    {Dir::kXtra, Buffer::kShared},  // clrgy
    {Dir::kXtra, Buffer::kShared},  // docs
    {Dir::kXtra, Buffer::kShared},  // cemt
    {Dir::kXtra, Buffer::kShared},  // hosp
    {Dir::kXtra, Buffer::kShared},  // todo
    {Dir::kData, Buffer::kNone},    // folders
    {Dir::kInfo, Buffer::kOwn},     // info
    {Dir::kArpt, Buffer::kOwn},     // pnrec
    {Dir::kArpt, Buffer::kShared},  // pn
    {Dir::kArpt, Buffer::kShared},  // pn_fnce
    {Dir::kXtra, Buffer::kShared},  // tw
    {Dir::kXtra, Buffer::kShared},  // group
    {Dir::kXtra, Buffer::kShared},  // vendor
    {Dir::kData, Buffer::kOwn},     // status
};

// The table whose entries `_file` shows; nullptr when none is open.
FileTable* g_open_table = nullptr;

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : fallback;
}

std::string directory(Dir d) {
  switch (d) {
    case Dir::kData: return data_dir();
    case Dir::kSurv: return surv_dir();
    case Dir::kArpt: return arpt_dir();
    case Dir::kXtra: return xtra_dir();
    case Dir::kInfo: return info_dir();
  }
  return rest_dir();
}

// Keeps the returned status and btrv_errno in step.
int store(int status) {
  btrv_errno = static_cast<int16_t>(status);
  return status;
}

// rec_len changes with each read, so it serves only when the entry has no buffer size.
uint16_t capacity(const FileEntry* e) { return e->buf_size != 0 ? e->buf_size : e->rec_len; }

// A scratch key buffer for calls whose key the caller does not want.
struct ScratchKey {
  uint8_t bytes[kKeyBufferSize] = {};
};

// The path travels in the key argument and the mode in the key number; the data is an empty owner
// name.
int call_open(FileEntry* e, int op, int mode) {
  char owner[1] = {0};
  uint16_t len = 0;
  return BTRV(op, e->pos_blk, owner, &len, e->path, mode);
}

// Reads btrv_errno, so it must be called before another wrapped call changes it; the text for a
// failed close is given its status instead.
std::string open_failure_text(int index, const FileEntry* e) {
  if (program_style().indexed_file_messages) {
    return strprintf("Error opening [%d]:%s - %s.\n", index, entry_path_text(e).c_str(),
                     status_with_words(btrv_errno).c_str());
  }
  return strprintf("Error opening %s - %s", entry_path_text(e).c_str(),
                   status_with_words(btrv_errno).c_str());
}

std::string close_failure_text(const FileEntry* e, int status) {
  if (program_style().indexed_file_messages) {
    return strprintf("error closing %s - %s\n", entry_path_text(e).c_str(),
                     status_with_words(status).c_str());
  }
  return strprintf("Error closing %s - %s", entry_path_text(e).c_str(), status_with_words(status).c_str());
}

}  // namespace

std::string rest_dir() { return env_or("ZTREST", "/zt"); }
std::string data_dir() { return env_or("ZTDATA", rest_dir()); }
std::string surv_dir() { return env_or("ZTSURV", rest_dir()); }
std::string arpt_dir() { return env_or("ZTARPT", rest_dir()); }
std::string xtra_dir() { return env_or("ZTXTRA", rest_dir()); }
std::string info_dir() { return env_or("ZTINFO", rest_dir()); }

// A path that is too long is refused whole, not cut, as a cut one could name another file. The
// empty path left behind is the mark that bt_open and entry_path_text test.
bool set_entry_path(FileEntry* entry, const std::string& dir, const char* name) {
  size_t n = dir.size() + std::strlen(name);
  if (n > static_cast<size_t>(kMaxPathLength)) {
    entry->path[0] = '\0';
    return false;
  }
  std::memcpy(entry->path, dir.data(), dir.size());
  std::strcpy(entry->path + dir.size(), name);
  return true;
}

std::string entry_path_text(const FileEntry* entry) {
  if (entry == nullptr) return std::string();
  if (entry->path[0] != '\0') return entry->path;
  // A refused path is kept by the open table under the entry's index, which is found here by
  // comparing addresses.
  for (int i = 0; i < kFileCount && g_open_table != nullptr; ++i) {
    if (_file[i] == entry) return g_open_table->refused_path(i);
  }
  return std::string();
}

std::string message_line(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

int bt_open(FileEntry* entry, int mode) {
  // An open on an open entry replaces its handle; should it fail, the entry
  // is closed.
  entry->open_for_run = false;
  // A refused path never reaches the record manager.
  if (entry->path[0] == '\0') return store(kStatusInvalidFileName);
  // The two waiting styles add kOpNoWaitBias, so that a busy file comes back as a status and the
  // waiting is done here; kNoWait makes one plain call.
  switch (program_style().open_wait) {
    case OpenWait::kNoWait:
      return store(call_open(entry, kOpOpen, mode));
    case OpenWait::kWaitWithPrompt:
      for (;;) {
        int status = store(call_open(entry, kOpOpen + kOpNoWaitBias, mode));
        if (status != kStatusFileInUse) return status;
        std::string text =
            strprintf("%s busy, press any key to continue or QUIT to abort.", entry->path);
        // An answer of 1 gives up the wait, and the caller then sees the file-in-use status. After
        // any other answer the message lines are cleared and the open is tried again a little
        // later.
        if (show_error(text) == 1) return store(kStatusFileInUse);
        if (console_unattended()) return store(kStatusFileInUse);  // no one to wait for
        clear_line(22);
        clear_line(23);
        delay(1);
      }
    case OpenWait::kRetryWithStar:
      for (;;) {
        int status = store(call_open(entry, kOpOpen + kOpNoWaitBias, mode));
        // Unlike the prompting style, this one also waits while a record is in use.
        if (status != kStatusFileInUse && status != kStatusRecordInUse) return status;
        put_string("*", 2);
        delay(1);
        // A key typed during the wait is taken and dropped; it does not end the wait.
        if (key_waiting()) get_key();
      }
  }
  return store(call_open(entry, kOpOpen, mode));
}

int bt_open_for_run(FileEntry* entry, int mode) {
  // An entry already held is not opened again, so the mode of a later call has no effect.
  if (entry->open_for_run) return store(kStatusOk);
  int status = bt_open(entry, mode);
  // A failed open leaves the flag false, and the next call tries again.
  entry->open_for_run = status == kStatusOk;
  return status;
}

int bt_close(FileEntry* entry) {
  assert(entry != nullptr);
  // Cleared before the call, so that even after a failed close the next bt_open_for_run really
  // opens the file.
  entry->open_for_run = false;
  uint8_t data[1] = {0};
  uint16_t len = 0;
  ScratchKey key;
  return store(BTRV(kOpClose, entry->pos_blk, data, &len, key.bytes, 0));
}

int bt_get(FileEntry* entry, void* key, int op, int key_num) {
  assert(entry != nullptr);
  // The call takes the room in the buffer from rec_len and leaves the record's length there.
  // Without this reset, a 100-byte record would leave the next read only 100 bytes of room.
  entry->rec_len = capacity(entry);
  return store(BTRV(op, entry->pos_blk, entry->rec_buf, &entry->rec_len, key, key_num));
}

int bt_insert(FileEntry* entry, void* key, int key_num) {
  assert(entry != nullptr);
  // The file's fixed record length is sent, since rec_len may still hold the length of the last
  // record read.
  entry->rec_len = entry->record_length != 0 ? entry->record_length : entry->rec_len;
  return store(BTRV(kOpInsert, entry->pos_blk, entry->rec_buf, &entry->rec_len, key, key_num));
}

// Deletes the record the entry is positioned on, so a successful read must come before it.
int bt_delete(FileEntry* entry, int key_num) {
  assert(entry != nullptr);
  ScratchKey key;
  uint16_t len = 0;
  return store(BTRV(kOpDelete, entry->pos_blk, entry->rec_buf, &len, key.bytes, key_num));
}

// Gives 0 on failure, with the reason in btrv_errno.
uint32_t bt_getpos(FileEntry* entry) {
  uint8_t pos[4] = {};
  uint16_t len = sizeof pos;
  ScratchKey key;
  if (store(BTRV(kOpGetPosition, entry->pos_blk, pos, &len, key.bytes, 0)) != 0) return 0;
  return get_u32(pos, U32Field{0});
}

int bt_getdirect(FileEntry* entry, void* key, uint32_t position, int key_num) {
  if (entry->rec_buf == nullptr || capacity(entry) < 4) return store(kStatusDataBufferTooShort);
  // The call expects the position in the first four bytes of the record buffer, then puts the
  // record over it. Whatever record the buffer held is therefore lost even when the read fails.
  set_u32(entry->rec_buf, U32Field{0}, position);
  entry->rec_len = capacity(entry);
  return store(BTRV(kOpGetDirect, entry->pos_blk, entry->rec_buf, &entry->rec_len, key, key_num));
}

int bt_prefetch(FileEntry* entry, int key_num, const std::vector<std::string>& key_values) {
  assert(entry != nullptr);
  return btrv_prefetch(entry->pos_blk, key_num, key_values);
}

int bt_prefetch_positions(FileEntry* entry, const std::vector<uint32_t>& positions) {
  assert(entry != nullptr);
  return btrv_prefetch_positions(entry->pos_blk, positions);
}

int bt_reset() {
  // Reset closes every file, those held for the run among them.
  for (FileEntry* e : _file) {
    if (e != nullptr) e->open_for_run = false;
  }
  // Reset concerns no single file, so it gets a blank position block.
  uint8_t pos[kPosBlockSize] = {};
  uint8_t data[1] = {0};
  uint16_t len = 0;
  ScratchKey key;
  return store(BTRV(kOpReset, pos, data, &len, key.bytes, 0));
}

FileTable::~FileTable() {
  // A closed table must not call close here: that would still reset the record manager and shut
  // the files of another table.
  if (is_open()) close();
}

int FileTable::open(int mode) {
  // A second open starts from a clean table.
  if (g_open_table != nullptr) g_open_table->close();
  assert(!open_);
  // Set before the allocations: when one fails, open returns 1 with the table half built, and a
  // later close frees what is there.
  open_ = true;
  g_open_table = this;
  shared_buffer_.reset(new (std::nothrow) uint8_t[kSharedBufferSize]());
  const std::vector<FileDefinition>& defs = package_file_definitions();
  assert(defs.size() == static_cast<size_t>(kFileCount));
  for (int i = 0; i < kFileCount; ++i) {
    const TableRow& row = kTable[i];
    const FileDefinition& def = defs[i];
    const uint16_t length = def.spec.record_length;
    assert(row.buffer != Buffer::kShared || length <= kSharedBufferSize);
    entries_[i].reset(new (std::nothrow) FileEntry{});
    FileEntry* e = entries_[i].get();
    if (e == nullptr) {
      show_error(strprintf("error allocating %d bytes for _file[%d]",
                           static_cast<int>(sizeof(FileEntry)), i));
      return 1;
    }
    _file[i] = e;
    const std::string dir = directory(row.dir);
    const std::string name = "/" + def.kind;
    // A refused path does not stop the table from opening; only a bt_open on this entry fails,
    // with kStatusInvalidFileName.
    if (!set_entry_path(e, dir, name.c_str())) refused_paths_[i] = dir + name;
    e->rec_len = length;
    e->record_length = length;
    e->spec = &def.spec;
    switch (row.buffer) {
      case Buffer::kOwn:
        if (i == kFileInfo) {
          // Location records are read straight into the company area.
          e->rec_buf = company_area();
          break;
        }
        own_buffers_[i].reset(new (std::nothrow) uint8_t[length]());
        e->rec_buf = own_buffers_[i].get();
        break;
      case Buffer::kShared:
        e->rec_buf = shared_buffer_.get();
        break;
      case Buffer::kNone:
        break;
    }
    if (row.buffer != Buffer::kNone && e->rec_buf == nullptr) {
      show_error(strprintf("error allocating %d bytes for _file[%d]", length, i));
      return 1;
    }
    // A shared entry offers the whole shared buffer, which may be larger than its own record.
    e->buf_size = row.buffer == Buffer::kNone ? 0
                  : row.buffer == Buffer::kShared ? kSharedBufferSize
                                                  : length;
  }
  // The program cannot go on without either case file, so one failure closes the whole table. The
  // message is built first, because close frees the entries and changes btrv_errno.
  for (int i : {kFileZt1, kFileZt2}) {
    if (bt_open(_file[i], mode) != 0) {
      put_text(22, 1, message_line(open_failure_text(i, _file[i])), 1);
      put_text(23, 1, "Press any key to return to the Main Menu.", 1);
      get_key();
      close();
      return 1;
    }
  }
  return 0;
}

void FileTable::close() {
  if (open_) {
    assert(g_open_table == this);
    for (int i = 0; i < kFileCount; ++i) {
      FileEntry* e = entries_[i].get();
      if (e == nullptr) continue;
      int status = bt_close(e);
      // Every entry is closed, opened or not, so the statuses for a file that is not open are
      // expected here and shown to no one.
      if (status != kStatusOk && status != kStatusFileNotOpen && status != kStatusInactive) {
        show_error(message_line(close_failure_text(e, status)));
      }
      _file[i] = nullptr;
      entries_[i].reset();
      own_buffers_[i].reset();
      refused_paths_[i].clear();
    }
    shared_buffer_.reset();
    open_ = false;
    // Cleared after the loop, since the messages in it may look up a refused path through this
    // pointer.
    g_open_table = nullptr;
  }
  (void)bt_reset();
}

namespace {

// The table of the open_files front door.  It is never destroyed, so that
// no destructor of it runs at exit after the record manager's own.
FileTable& front_door_table() {
  static FileTable* table = new FileTable;
  return *table;
}

}  // namespace

int open_files(int mode) { return front_door_table().open(mode); }

// Closes whichever table is open, not just the one open_files uses; with none open the record
// manager is still reset.
void close_files() {
  if (g_open_table != nullptr) g_open_table->close();
  else (void)bt_reset();
}

}  // namespace zt
