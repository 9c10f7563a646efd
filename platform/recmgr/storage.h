// The storage engine under the record manager's operations.  It keeps the
// records of one data file with a stable 32-bit position each (never 0) and,
// per key, an index of (ordered key, position) pairs sorted by plain byte
// comparison of the ordered key and then by position, so that duplicates
// come back in the order they were stored.  The operations (btrv.cpp) do
// everything else: key forms, current record, statuses of the caller.
//
// Every call answers a record manager status: 0, 2 (I/O error or damaged
// file), 5 (duplicate on a unique key), 9 (no record in that direction),
// 43 (no record at that position), 84 (the file stayed locked by another
// writer), 91 or 94 (the database server cannot be reached, or refused
// the login).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recmgr/file_spec.h"

namespace zt {

// Where a seek starts and which way it then runs.
enum class SeekMode {
  kFirst,         // forward from the beginning
  kLast,          // backward from the end
  kAtOrAfter,     // forward, first entry with key >= the given key
  kAfter,         // forward, first entry with key > the given key
  kAtOrBefore,    // backward, last entry with key <= the given key
  kBefore,        // backward, last entry with key < the given key
  kAfterEntry,    // forward, first entry after (key, position)
  kBeforeEntry,   // backward, last entry before (key, position)
};

// True for the modes that run forward.
inline bool is_forward(SeekMode m) {
  return m == SeekMode::kFirst || m == SeekMode::kAtOrAfter || m == SeekMode::kAfter || m == SeekMode::kAfterEntry;
}

// Key number that stands for the records in position order.
inline constexpr int kPhysicalOrder = -1;

// One entry found.  The views stay valid until the next call on the file.
struct FoundEntry {
  uint32_t position = 0;
  std::string_view ordered_key;  // empty in position order
  std::string_view record;
};

// The ordered keys of one record, one per key; nullopt keeps it out of that
// key's index (a null key).
using OrderedKeys = std::vector<std::optional<std::string>>;
// Computes the ordered keys of a stored record; false when the record is
// damaged (shorter than the record length).
using KeysOfRecord = std::function<bool(std::string_view record, OrderedKeys* keys)>;

class StoredFile {
 public:
  virtual ~StoredFile() = default;

  // The specification the file was created with.
  virtual const FileSpec& spec() const = 0;

  // Positions on `key` (or kPhysicalOrder) and returns the entry found.
  // `ordered_key` and `position` are used by the modes that need them.
  // A kAfterEntry / kBeforeEntry seek from the entry the previous seek
  // returned, with nothing written in between, is the scan's common case
  // and must be cheap.
  [[nodiscard]] virtual int seek(int key, SeekMode mode, std::string_view ordered_key, uint32_t position,
                   FoundEntry* found) = 0;
  // Reads the record at `position` (43 when there is none).
  [[nodiscard]] virtual int read(uint32_t position, FoundEntry* found) = 0;

  [[nodiscard]] virtual int insert(std::string_view record, const OrderedKeys& keys, uint32_t* position) = 0;
  // Inserts the records in order, as that many inserts would, stopping at
  // the first one refused (its status is answered); `*inserted` is how many
  // went in before it.  Inside the caller's transaction an engine may send
  // them together; what a refusal leaves of the call's records is then for
  // the caller to abandon with the transaction.
  [[nodiscard]] virtual int insert_many(const std::vector<std::string_view>& records,
                                        const std::vector<OrderedKeys>& keys, size_t* inserted) {
    *inserted = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      uint32_t position = 0;
      if (int st = insert(records[i], keys[i], &position); st != 0) return st;
      *inserted = i + 1;
    }
    return 0;
  }
  // A hint that Get Equal / Get Greater or Equal seeks (kAtOrAfter) on
  // `key` for these ordered keys will follow.  An engine for which each
  // seek is a round trip may ask for their entries now, in one go, and
  // answer those seeks (and the scans that go on from them) from what it
  // read, as long as its read snapshot would serve a scan (kSnapshotMaxMs,
  // counted from when it asked) and nothing was written since by this
  // process; the hint before stays in service while a new one is on its
  // way.  Engines that answer a seek at little cost ignore it.  Only the
  // status of asking is answered: a hint that fails leaves the seeks to
  // ask for themselves.
  [[nodiscard]] virtual int prefetch(int key, const std::vector<std::string>& ordered_keys) {
    (void)key;
    (void)ordered_keys;
    return 0;
  }
  // The same hint for reads by position (read) of these positions.
  [[nodiscard]] virtual int prefetch_positions(const std::vector<uint32_t>& positions) {
    (void)positions;
    return 0;
  }
  // `old_keys_of` gives the ordered keys of the record as it stands; it is
  // called on the stored record inside the write, so that a change another
  // writer made just before is the one undone in the key indexes.
  [[nodiscard]] virtual int update(uint32_t position, const KeysOfRecord& old_keys_of, std::string_view record,
                     const OrderedKeys& keys) = 0;
  [[nodiscard]] virtual int remove(uint32_t position, const KeysOfRecord& old_keys_of) = 0;
  [[nodiscard]] virtual int count(uint32_t* records) = 0;
  // Commits what is still pending (a batch of inserts) before the file is
  // let go; answers the status of that commit.  A transaction still open
  // is abandoned: its writes are never made.
  [[nodiscard]] virtual int finish() = 0;
  // True when the file was opened for reading only (its owner let this
  // process read it but not write it); the record manager then answers
  // every write with 46.
  virtual bool read_only() const { return false; }

  // The caller's transaction on this file: every write from
  // begin_transaction on becomes visible to other openers at once at
  // end_transaction, or never (abort_transaction, closing the file, the
  // process ending in any way).  Meanwhile other writers wait, readers see
  // the file as it was.  A write that fails inside it leaves nothing of
  // itself and the transaction open.  37 from begin_transaction when one is
  // open; 39 from end and abort without one; 2 from end_transaction when
  // the transaction was lost to a failure (nothing of it is made).  An
  // engine without transactions answers 1.
  [[nodiscard]] virtual int begin_transaction() { return 1; }
  [[nodiscard]] virtual int end_transaction() { return 1; }
  [[nodiscard]] virtual int abort_transaction() { return 1; }
};

// A guard this process holds under a data file's path (storage engines'
// try_guard): while it lives, no other process that shares the engine's
// files holds the same one, on this machine or, for an engine whose files
// several machines share, on any of them.  Letting it go (destroying it)
// frees it; so does the process ending in any way.
class FileGuard {
 public:
  virtual ~FileGuard() = default;
};

// Why a guard could not be taken: the name the failure concerns (the lock
// file, or the path) and the system's error number when the system
// refused it (0 when the status tells it all).
struct GuardFailure {
  std::string what;
  int sys_error = 0;
};

class StorageEngine {
 public:
  virtual ~StorageEngine() = default;

  // Tries once to take the guard of the file at `path` (whether or not
  // the file exists).  0 with `*guard` set when it is held now; 0 with no
  // guard when nothing can stand guard there and no file can be made there
  // either (the making of the file then reports the fault); 85 when
  // another process holds it; another status after filling `*why`.
  [[nodiscard]] virtual int try_guard(const std::string& path, std::unique_ptr<FileGuard>* guard,
                                      GuardFailure* why) = 0;
  // True when a file a run makes for itself (a sort file) is best kept
  // where the firm's files are; false for an engine where every write is a
  // round trip to another machine, whose runs keep such files on this
  // machine (engine_choice.h) and only their guard on the engine.
  virtual bool keeps_run_files() const { return true; }

  // Creates the file at `path` with `spec`, replacing an existing one when
  // `replace` (59 otherwise).  Answers 85 when another opener holds it.
  [[nodiscard]] virtual int create(const std::string& path, const FileSpec& spec, bool replace) = 0;
  // Opens the file at `path`: 12 when it does not exist, 30 when it is not a
  // record manager file, 2 when it is damaged.
  // `exclusive` keeps every other opener out until the file is closed; an
  // open that meets an exclusive holder (or, when exclusive, any holder)
  // waits up to `wait_ms` and then answers 85.  With `batch_inserts` (a
  // file a run makes for itself), Inserts and Deletes share one
  // transaction, which the file's own reads see and do not end, committed
  // by an Update, by closing, or after a bounded number of writes or time:
  // a process killed in between loses the uncommitted writes.  Without it
  // every write is committed before it returns.
  [[nodiscard]] virtual int open(const std::string& path, bool exclusive, int wait_ms, bool batch_inserts,
                   std::unique_ptr<StoredFile>* file) = 0;
  // Removes the file at `path`: 12 when there is none, 85 when another
  // opener holds it.
  [[nodiscard]] virtual int drop(const std::string& path) = 0;
  // Sets `*exists` to whether there is a file at `path`.
  [[nodiscard]] virtual int exists(const std::string& path, bool* exists) = 0;
  // Gives the file at `from` the path `to`: 12 when there is no file at
  // `from`, 59 when there is one at `to` (it is never replaced).
  [[nodiscard]] virtual int rename(const std::string& from, const std::string& to) = 0;
};

// The engine that keeps each data file in one SQLite database.
StorageEngine* sqlite_engine();
// The engine that keeps every data file in the PostgreSQL database named
// by ZTSERVER, each under its path (pg_storage.cpp).
StorageEngine* postgres_engine();

}  // namespace zt
