// The SQLite engine.  One database per data file:
//   zt_meta(name, value)    'format' = kFormatName, 'spec' = the Create layout
//   records(id, data)       id is the record's position
//   key_N(k, id)            per key N, WITHOUT ROWID, primary key (k, id) for
//                           keys with duplicates and (k) for unique keys; a
//                           null key has no row
// The database runs in write-ahead-log mode: readers never block the writer,
// and each write is one committed transaction before the call returns.
//
// Consecutive reads of a file share one read transaction.  It is renewed
// before a write, after the time limit, and at a repositioning when another
// writer has committed since it began (the wal-index header that every
// connection maps changes with each commit), so a repositioning sees what
// others committed before it, as a fresh transaction would.
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/engine_rules.h"
#include "platform/recmgr/file_lock.h"
#include "platform/recmgr/lock_file_guard.h"
#include "platform/recmgr/storage.h"

namespace zt {

namespace {

// The first copy of the wal-index header at the start of the "-shm" file;
// SQLite changes it with every committed transaction.
constexpr size_t kWalIndexHeaderBytes = 48;
// Log pages written before a checkpoint copies them into the database.
constexpr int kCheckpointPages = 10000;
// Reads of the database file go through a memory map instead of one read
// call per page; SQLite caps the size at what it was built to allow.
constexpr long long kMmapBytes = 1LL << 40;

[[nodiscard]] int status_of(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return kStatusOk;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return kStatusRecordInUse;
    case SQLITE_CONSTRAINT: return kStatusDuplicateKey;
    default: return kStatusIoError;
  }
}

constexpr int kSeekModes = 8;

// Watches the wal-index header of a database, to tell whether another
// connection committed since a moment taken.  The "-shm" file is mapped
// read-only once this process's connection has it open (so that it can no
// longer be truncated under the map); without the map every check answers
// "changed", which only costs a renewal.
class CommitWatch {
 public:
  CommitWatch() = default;
  CommitWatch(const CommitWatch&) = delete;
  CommitWatch& operator=(const CommitWatch&) = delete;
  ~CommitWatch() { unmap(); }

  // Maps the header of `database`'s wal-index, when not mapped yet.
  void map(const char* database) {
    if (header_ != nullptr || database == nullptr || *database == '\0') return;
    std::string shm = std::string(database) + "-shm";
    int fd = ::open(shm.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(kWalIndexHeaderBytes)) {
      void* p = mmap(nullptr, kWalIndexHeaderBytes, PROT_READ, MAP_SHARED, fd, 0);
      if (p != MAP_FAILED) header_ = static_cast<const unsigned char*>(p);
    }
    ::close(fd);
  }
  void unmap() {
    if (header_ != nullptr) munmap(const_cast<unsigned char*>(header_), kWalIndexHeaderBytes);
    header_ = nullptr;
    taken_ = false;
  }
  // Remembers the header as it stands now.
  void take() {
    taken_ = header_ != nullptr;
    if (taken_) load(seen_);
  }
  // False only when the header is known to be the one taken.
  bool changed() const {
    if (!taken_) return true;
    unsigned char now[kWalIndexHeaderBytes];
    load(now);
    return std::memcmp(now, seen_, sizeof now) != 0;
  }

 private:
  void load(unsigned char* out) const {
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    for (size_t i = 0; i < kWalIndexHeaderBytes; ++i) out[i] = __atomic_load_n(header_ + i, __ATOMIC_RELAXED);
  }
  const unsigned char* header_ = nullptr;
  unsigned char seen_[kWalIndexHeaderBytes] = {};
  bool taken_ = false;
};

class SqliteFile : public StoredFile {
 public:
  SqliteFile(sqlite3* db, FileSpec spec, bool batch_inserts)
      : db_(db), spec_(std::move(spec)), batch_(batch_inserts) {
    size_t n = spec_.keys.size() + 1;
    seek_.assign(n * kSeekModes, nullptr);
    insert_key_.assign(n, nullptr);
    find_key_.assign(n, nullptr);
    delete_key_.assign(n, nullptr);
  }
  ~SqliteFile() override {
    // Close reports a failed commit through finish(); a file dropped
    // without Close (the process ending) can only try.  The caller's
    // transaction is never committed here.
    if (in_txn_) rollback();
    (void)flush_batch();
    end_read();
    watch_.unmap();
    for (auto* v : {&seek_, &insert_key_, &delete_key_, &find_key_})
      for (sqlite3_stmt* s : *v) sqlite3_finalize(s);
    for (sqlite3_stmt* s : {begin_, commit_, rollback_, begin_read_, end_read_, insert_rec_, update_rec_,
                            delete_rec_, read_, count_, savepoint_, release_, rollback_to_})
      sqlite3_finalize(s);
    sqlite3_close_v2(db_);
    lock_.release();  // only after the connection is gone
  }

  FileLock& lock() { return lock_; }
  const FileSpec& spec() const override { return spec_; }

  [[nodiscard]] int seek(int key, SeekMode mode, std::string_view ordered_key, uint32_t position,
           FoundEntry* found) override;
  [[nodiscard]] int read(uint32_t position, FoundEntry* found) override;
  [[nodiscard]] int insert(std::string_view record, const OrderedKeys& keys, uint32_t* position) override;
  [[nodiscard]] int update(uint32_t position, const KeysOfRecord& old_keys_of, std::string_view record,
             const OrderedKeys& keys) override;
  [[nodiscard]] int remove(uint32_t position, const KeysOfRecord& old_keys_of) override;
  [[nodiscard]] int count(uint32_t* records) override;
  [[nodiscard]] int finish() override {
    if (in_txn_ || txn_lost_) (void)abort_transaction();
    int st = flush_batch();
    end_read();
    return st;
  }
  bool read_only() const override { return sqlite3_db_readonly(db_, "main") == 1; }
  [[nodiscard]] int begin_transaction() override;
  [[nodiscard]] int end_transaction() override;
  [[nodiscard]] int abort_transaction() override;

 private:
  // The statement in `slot`, reset for its next use; prepared from `sql`
  // the first time.
  [[nodiscard]] int prepare(sqlite3_stmt** slot, std::string_view sql);
  // The same for a statement on the key table `key`: BEFORE key_N AFTER,
  // whose text is made only when it is first prepared.
  [[nodiscard]] int prepare_on_key(sqlite3_stmt** slot, const char* before, size_t key, const char* after);
  [[nodiscard]] int seek_statement(int key, SeekMode mode, sqlite3_stmt** stmt);
  [[nodiscard]] int step_scan(FoundEntry* found);
  void end_scan();
  [[nodiscard]] int ensure_read(bool repositioning);
  void end_read();
  [[nodiscard]] int begin();
  [[nodiscard]] int commit();
  void rollback();
  [[nodiscard]] int begin_batched();
  [[nodiscard]] int end_batched(int st);
  [[nodiscard]] int flush_batch();
  [[nodiscard]] int run(sqlite3_stmt** slot, const char* sql);
  [[nodiscard]] int begin_write();
  [[nodiscard]] int end_write(int st);
  void lose_transaction_on(int rc);
  [[nodiscard]] int close_transaction(bool make);
  [[nodiscard]] int check_unique(const OrderedKeys& keys);
  [[nodiscard]] int stored_keys(uint32_t position, const KeysOfRecord& keys_of, OrderedKeys* keys);
  [[nodiscard]] int write_keys(uint32_t position, const OrderedKeys& old_keys, const OrderedKeys& keys);
  // Writes a new record's row and its key rows in the open transaction;
  // `*id` the row written (0 when none was), also when its key rows fail.
  [[nodiscard]] int write_record_rows(std::string_view record, const OrderedKeys& keys, sqlite3_int64* id);
  bool is_unique(int key) const { return key >= 0 && !spec_.keys[key].duplicates; }

  sqlite3* db_;
  FileSpec spec_;
  FileLock lock_;
  std::vector<sqlite3_stmt*> seek_;  // [(key + 1) * kSeekModes + mode]
  std::vector<sqlite3_stmt*> insert_key_, delete_key_, find_key_;  // [key]
  sqlite3_stmt *begin_ = nullptr, *commit_ = nullptr, *rollback_ = nullptr;
  // The read transaction the reads share, and when it began.
  sqlite3_stmt *begin_read_ = nullptr, *end_read_ = nullptr;
  bool reading_ = false;
  bool writing_ = false;  // inside a write transaction of this connection
  bool had_read_ = false;
  long long read_started_ = 0;
  CommitWatch watch_;
  // The caller's transaction: open, or lost to a failure (its writes rolled
  // back) until the caller ends or abandons it.
  bool in_txn_ = false;
  bool txn_lost_ = false;
  sqlite3_stmt *savepoint_ = nullptr, *release_ = nullptr, *rollback_to_ = nullptr;
  WriteBatch batch_;
  sqlite3_stmt *insert_rec_ = nullptr, *update_rec_ = nullptr, *delete_rec_ = nullptr;
  sqlite3_stmt *read_ = nullptr, *count_ = nullptr;
  std::string read_record_;  // the record Read returned last

  // The scan in progress: the statement last stepped and the entry it
  // returned last.
  sqlite3_stmt* scan_ = nullptr;
  int scan_key_ = 0;
  bool scan_forward_ = true;
  std::string scan_last_key_;
  uint32_t scan_last_pos_ = 0;
  std::string seek_key_;  // the key the scan's statement is bound to
};

int SqliteFile::prepare(sqlite3_stmt** slot, std::string_view sql) {
  if (*slot) {
    sqlite3_reset(*slot);
    sqlite3_clear_bindings(*slot);
    return kStatusOk;
  }
  return status_of(sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      slot, nullptr));
}

int SqliteFile::prepare_on_key(sqlite3_stmt** slot, const char* before, size_t key, const char* after) {
  if (*slot) return prepare(slot, {});
  return prepare(slot, before + ("key_" + std::to_string(key)) + after);
}

int SqliteFile::seek_statement(int key, SeekMode mode, sqlite3_stmt** stmt) {
  sqlite3_stmt** slot = &seek_[(key + 1) * kSeekModes + static_cast<int>(mode)];
  if (*slot) {
    sqlite3_reset(*slot);
    *stmt = *slot;
    return kStatusOk;
  }
  std::string sql;
  bool fwd = is_forward(mode);
  if (key == kPhysicalOrder) {
    sql = "SELECT NULL, id, data FROM records";
    switch (mode) {
      case SeekMode::kAtOrAfter: sql += " WHERE id >= ?2"; break;
      case SeekMode::kAfter:
      case SeekMode::kAfterEntry: sql += " WHERE id > ?2"; break;
      case SeekMode::kAtOrBefore: sql += " WHERE id <= ?2"; break;
      case SeekMode::kBefore:
      case SeekMode::kBeforeEntry: sql += " WHERE id < ?2"; break;
      default: break;
    }
    sql += fwd ? " ORDER BY id" : " ORDER BY id DESC";
  } else {
    std::string t = "key_" + std::to_string(key);
    bool unique = is_unique(key);
    sql = "SELECT x.k, x.id, r.data FROM " + t + " AS x CROSS JOIN records AS r ON r.id = x.id";
    switch (mode) {
      case SeekMode::kAtOrAfter: sql += " WHERE x.k >= ?1"; break;
      case SeekMode::kAfter: sql += " WHERE x.k > ?1"; break;
      case SeekMode::kAtOrBefore: sql += " WHERE x.k <= ?1"; break;
      case SeekMode::kBefore: sql += " WHERE x.k < ?1"; break;
      case SeekMode::kAfterEntry: sql += unique ? " WHERE x.k > ?1" : " WHERE (x.k, x.id) > (?1, ?2)"; break;
      case SeekMode::kBeforeEntry: sql += unique ? " WHERE x.k < ?1" : " WHERE (x.k, x.id) < (?1, ?2)"; break;
      default: break;
    }
    if (unique) sql += fwd ? " ORDER BY x.k" : " ORDER BY x.k DESC";
    else sql += fwd ? " ORDER BY x.k, x.id" : " ORDER BY x.k DESC, x.id DESC";
  }
  int st = prepare(slot, sql);
  *stmt = *slot;
  return st;
}

void SqliteFile::end_scan() {
  if (scan_) sqlite3_reset(scan_);
  scan_ = nullptr;
}

int SqliteFile::step_scan(FoundEntry* found) {
  int rc = sqlite3_step(scan_);
  if (rc != SQLITE_ROW) {
    end_scan();
    return rc == SQLITE_DONE ? kStatusEndOfFile : status_of(rc);
  }
  found->position = static_cast<uint32_t>(sqlite3_column_int64(scan_, 1));
  const void* k = sqlite3_column_blob(scan_, 0);
  found->ordered_key = std::string_view(static_cast<const char*>(k), sqlite3_column_bytes(scan_, 0));
  const void* d = sqlite3_column_blob(scan_, 2);
  found->record = std::string_view(static_cast<const char*>(d), sqlite3_column_bytes(scan_, 2));
  if (d == nullptr && found->record.size() != 0) return kStatusIoError;
  scan_last_key_.assign(found->ordered_key);
  scan_last_pos_ = found->position;
  return kStatusOk;
}

int SqliteFile::seek(int key, SeekMode mode, std::string_view ordered_key, uint32_t position,
                     FoundEntry* found) {
  if (key < kPhysicalOrder || key >= static_cast<int>(spec_.keys.size())) return kStatusInvalidKeyNumber;
  bool fwd = is_forward(mode);
  // The scan goes on in its statement while its snapshot is young enough;
  // inside this connection's own write transaction (a sort file's batch)
  // no other writer can commit, and a write of its own ends the scan.
  if (scan_ && (mode == SeekMode::kAfterEntry || mode == SeekMode::kBeforeEntry) &&
      scan_key_ == key && scan_forward_ == fwd && scan_last_pos_ == position &&
      (key == kPhysicalOrder || scan_last_key_ == ordered_key) &&
      (writing_ || now_ms() - read_started_ < kSnapshotMaxMs))
    return step_scan(found);
  end_scan();
  int st = ensure_read(true);
  if (st != kStatusOk) return st;
  sqlite3_stmt* stmt = nullptr;
  st = seek_statement(key, mode, &stmt);
  if (st != kStatusOk) return st;
  if (key != kPhysicalOrder) {
    // Bound from the file's own copy, which stays as it is while the scan
    // steps on (every seek binds afresh before its first step), so that
    // SQLite need not copy the key at each seek.
    seek_key_.assign(ordered_key);
    sqlite3_bind_blob(stmt, 1, seek_key_.data(), static_cast<int>(seek_key_.size()), SQLITE_STATIC);
  }
  if (sqlite3_bind_parameter_count(stmt) >= 2) sqlite3_bind_int64(stmt, 2, position);
  scan_ = stmt;
  scan_key_ = key;
  scan_forward_ = fwd;
  return step_scan(found);
}

int SqliteFile::read(uint32_t position, FoundEntry* found) {
  end_scan();
  int st = ensure_read(true);
  if (st != kStatusOk) return st;
  st = prepare(&read_, "SELECT data FROM records WHERE id = ?1");
  if (st != kStatusOk) return st;
  sqlite3_bind_int64(read_, 1, position);
  int rc = sqlite3_step(read_);
  if (rc != SQLITE_ROW) {
    sqlite3_reset(read_);
    return rc == SQLITE_DONE ? kStatusInvalidRecordAddress : status_of(rc);
  }
  // The record is copied out and the statement reset at once, so that the
  // row does not outlive the read transaction.
  const void* d = sqlite3_column_blob(read_, 0);
  read_record_.assign(d ? static_cast<const char*>(d) : "", sqlite3_column_bytes(read_, 0));
  sqlite3_reset(read_);
  found->position = position;
  found->ordered_key = {};
  found->record = read_record_;
  return kStatusOk;
}

// Keeps the read transaction the reads share, or begins it afresh: when
// there is none, when it has reached the time limit, or at a repositioning
// after another writer committed.  Inside a write transaction the reads see
// everything already.
int SqliteFile::ensure_read(bool repositioning) {
  if (writing_) return kStatusOk;
  if (reading_ && now_ms() - read_started_ < kSnapshotMaxMs && !(repositioning && watch_.changed()))
    return kStatusOk;
  end_read();
  // The header is taken before the transaction's snapshot, so a commit in
  // between is seen as a change (a needless renewal), never missed.
  if (had_read_) watch_.map(sqlite3_db_filename(db_, "main"));
  watch_.take();
  int st = prepare(&begin_read_, "BEGIN DEFERRED");
  if (st != kStatusOk) return st;
  st = status_of(sqlite3_step(begin_read_));
  sqlite3_reset(begin_read_);
  if (st != kStatusOk) return st;
  reading_ = true;
  had_read_ = true;
  read_started_ = now_ms();
  return kStatusOk;
}

// Ends the shared read transaction, with the statements reading in it.
void SqliteFile::end_read() {
  if (!reading_) return;
  end_scan();
  for (sqlite3_stmt* s : {read_, count_}) {
    if (s) sqlite3_reset(s);
  }
  reading_ = false;
  if (sqlite3_get_autocommit(db_)) return;
  if (prepare(&end_read_, "COMMIT") == kStatusOk) sqlite3_step(end_read_);
  if (end_read_) sqlite3_reset(end_read_);
}

int SqliteFile::begin() {
  end_scan();
  if (int st = flush_batch(); st != kStatusOk) return st;
  end_read();
  int st = prepare(&begin_, "BEGIN IMMEDIATE");
  if (st != kStatusOk) return st;
  st = status_of(sqlite3_step(begin_));
  sqlite3_reset(begin_);
  writing_ = st == kStatusOk;
  return st;
}

int SqliteFile::commit() {
  int st = prepare(&commit_, "COMMIT");
  if (st != kStatusOk) {
    rollback();
    return st;
  }
  int rc = sqlite3_step(commit_);
  sqlite3_reset(commit_);
  if (rc != SQLITE_DONE) {
    rollback();
    return status_of(rc) == kStatusDuplicateKey ? kStatusIoError : status_of(rc);
  }
  writing_ = false;
  return kStatusOk;
}

void SqliteFile::rollback() {
  writing_ = false;
  if (sqlite3_get_autocommit(db_)) return;
  if (prepare(&rollback_, "ROLLBACK") == kStatusOk) sqlite3_step(rollback_);
  if (rollback_) sqlite3_reset(rollback_);
}

// Brings the key rows of `position` from `old_keys` to `keys` (either may be
// empty: no rows before, or none after).
int SqliteFile::write_keys(uint32_t position, const OrderedKeys& old_keys, const OrderedKeys& keys) {
  for (size_t k = 0; k < spec_.keys.size(); ++k) {
    const std::optional<std::string>* before = k < old_keys.size() ? &old_keys[k] : nullptr;
    const std::optional<std::string>* after = k < keys.size() ? &keys[k] : nullptr;
    bool had = before && before->has_value();
    bool has = after && after->has_value();
    if (had && has && **before == **after) continue;
    if (had) {
      int st = prepare_on_key(&delete_key_[k], "DELETE FROM ", k, " WHERE k = ?1 AND id = ?2");
      if (st != kStatusOk) return st;
      sqlite3_bind_blob(delete_key_[k], 1, (*before)->data(), static_cast<int>((*before)->size()), SQLITE_STATIC);
      sqlite3_bind_int64(delete_key_[k], 2, position);
      int rc = sqlite3_step(delete_key_[k]);
      sqlite3_reset(delete_key_[k]);
      if (rc != SQLITE_DONE) return status_of(rc) == kStatusDuplicateKey ? kStatusIoError : status_of(rc);
    }
    if (has) {
      int st = prepare_on_key(&insert_key_[k], "INSERT INTO ", k, " (k, id) VALUES (?1, ?2)");
      if (st != kStatusOk) return st;
      sqlite3_bind_blob(insert_key_[k], 1, (*after)->data(), static_cast<int>((*after)->size()), SQLITE_STATIC);
      sqlite3_bind_int64(insert_key_[k], 2, position);
      int rc = sqlite3_step(insert_key_[k]);
      sqlite3_reset(insert_key_[k]);
      if (rc != SQLITE_DONE) return status_of(rc);
    }
  }
  return kStatusOk;
}

// 5 when a unique key of `keys` is taken already.
int SqliteFile::check_unique(const OrderedKeys& keys) {
  for (size_t k = 0; k < spec_.keys.size() && k < keys.size(); ++k) {
    if (!is_unique(static_cast<int>(k)) || !keys[k]) continue;
    int st = prepare_on_key(&find_key_[k], "SELECT 1 FROM ", k, " WHERE k = ?1");
    if (st != kStatusOk) return st;
    sqlite3_bind_blob(find_key_[k], 1, keys[k]->data(), static_cast<int>(keys[k]->size()), SQLITE_STATIC);
    int rc = sqlite3_step(find_key_[k]);
    sqlite3_reset(find_key_[k]);
    if (rc == SQLITE_ROW) return kStatusDuplicateKey;
    if (rc != SQLITE_DONE) return status_of(rc);
  }
  return kStatusOk;
}

// Starts a write that may join the batch: in a batching file the open
// batch, or a new one; otherwise a transaction of its own.
int SqliteFile::begin_batched() {
  end_scan();
  if (!batch_.enabled()) return begin();
  if (batch_.open()) return kStatusOk;
  int st = begin();
  if (st != kStatusOk) return st;
  batch_.opened();
  return kStatusOk;
}

// Ends a write begun by begin_batched that answered `st` after writing
// something: commits it, or counts it into the batch and commits the batch
// at its bounds.  A failure undoes the transaction, in a batching file the
// whole batch.
int SqliteFile::end_batched(int st) {
  if (batch_.enabled()) {
    if (st == kStatusOk && batch_.counted()) st = flush_batch();
    if (st != kStatusOk) {
      batch_.close();
      rollback();
    }
    return st;
  }
  if (st == kStatusOk) st = commit();
  if (st != kStatusOk) rollback();
  return st;
}

// Commits the writes of the open batch.
int SqliteFile::flush_batch() {
  if (!batch_.close()) return kStatusOk;
  return commit();
}

int SqliteFile::write_record_rows(std::string_view record, const OrderedKeys& keys, sqlite3_int64* id) {
  *id = 0;
  int st = prepare(&insert_rec_, "INSERT INTO records (data) VALUES (?1)");
  if (st != kStatusOk) return st;
  sqlite3_bind_blob(insert_rec_, 1, record.data(), static_cast<int>(record.size()), SQLITE_STATIC);
  int rc = sqlite3_step(insert_rec_);
  sqlite3_reset(insert_rec_);
  if (rc != SQLITE_DONE) return status_of(rc);
  *id = sqlite3_last_insert_rowid(db_);
  if (*id <= 0 || *id > 0xFFFFFFFFLL) return kStatusIoError;  // positions are 32 bits
  return write_keys(static_cast<uint32_t>(*id), {}, keys);
}

int SqliteFile::insert(std::string_view record, const OrderedKeys& keys, uint32_t* position) {
  if (txn_lost_) return kStatusIoError;
  if (in_txn_) {
    // Inside the caller's transaction: no savepoint on the way of a load
    // of many records; a failed insert takes back what it wrote itself.
    end_scan();
    sqlite3_int64 id = 0;
    int st = write_record_rows(record, keys, &id);
    const bool record_written = id != 0;
    if (st == kStatusOk) {
      *position = static_cast<uint32_t>(id);
      return kStatusOk;
    }
    if (!sqlite3_get_autocommit(db_) && record_written) {
      // Rows of keys not written yet delete nothing.
      int undo = write_keys(static_cast<uint32_t>(id), keys, {});
      if (undo == kStatusOk) undo = prepare(&delete_rec_, "DELETE FROM records WHERE id = ?1");
      if (undo == kStatusOk) {
        sqlite3_bind_int64(delete_rec_, 1, id);
        undo = status_of(sqlite3_step(delete_rec_));
        sqlite3_reset(delete_rec_);
      }
      if (undo != kStatusOk) lose_transaction_on(SQLITE_ERROR);
    }
    lose_transaction_on(SQLITE_OK);
    return st;
  }
  int st = begin_batched();
  if (st != kStatusOk) return st;
  if (batch_.enabled()) {
    // A refused insert must leave the batch whole: look for duplicates
    // first, so that nothing is written for it.
    st = check_unique(keys);
    if (st != kStatusOk) return st;
  }
  sqlite3_int64 id = 0;
  st = write_record_rows(record, keys, &id);
  st = end_batched(st);
  if (st != kStatusOk) return st;
  *position = static_cast<uint32_t>(id);
  return kStatusOk;
}

// The ordered keys of the record stored at `position`, read inside the
// write transaction.
int SqliteFile::stored_keys(uint32_t position, const KeysOfRecord& keys_of, OrderedKeys* keys) {
  FoundEntry cur;
  int st = read(position, &cur);
  if (st != kStatusOk) return st;
  return keys_of(cur.record, keys) ? kStatusOk : kStatusIoError;
}

int SqliteFile::update(uint32_t position, const KeysOfRecord& old_keys_of, std::string_view record,
                       const OrderedKeys& keys) {
  // An Update is a transaction of its own (begin commits a batch first): a
  // refused one, a duplicate, must not undo the batch.  Inside the caller's
  // transaction it is a savepoint.
  int st = begin_write();
  if (st != kStatusOk) return st;
  OrderedKeys old_keys;
  st = stored_keys(position, old_keys_of, &old_keys);
  if (st == kStatusOk) st = prepare(&update_rec_, "UPDATE records SET data = ?1 WHERE id = ?2");
  if (st == kStatusOk) {
    sqlite3_bind_blob(update_rec_, 1, record.data(), static_cast<int>(record.size()), SQLITE_STATIC);
    sqlite3_bind_int64(update_rec_, 2, position);
    int rc = sqlite3_step(update_rec_);
    sqlite3_reset(update_rec_);
    st = rc == SQLITE_DONE ? kStatusOk : status_of(rc);
    if (st == kStatusOk && sqlite3_changes(db_) == 0) st = kStatusInvalidRecordAddress;
  }
  if (st == kStatusOk) st = write_keys(position, old_keys, keys);
  return end_write(st);
}

int SqliteFile::remove(uint32_t position, const KeysOfRecord& old_keys_of) {
  const bool in_caller_txn = in_txn_ || txn_lost_;
  int st = in_caller_txn ? begin_write() : begin_batched();
  if (st != kStatusOk) return st;
  OrderedKeys old_keys;
  st = stored_keys(position, old_keys_of, &old_keys);
  if (st != kStatusOk) {
    if (in_caller_txn) return end_write(st);
    // Nothing is written yet: a batch stays whole.
    if (!batch_.enabled()) rollback();
    return st;
  }
  st = prepare(&delete_rec_, "DELETE FROM records WHERE id = ?1");
  if (st == kStatusOk) {
    sqlite3_bind_int64(delete_rec_, 1, position);
    int rc = sqlite3_step(delete_rec_);
    sqlite3_reset(delete_rec_);
    st = rc == SQLITE_DONE ? kStatusOk : status_of(rc);
    if (st == kStatusDuplicateKey) st = kStatusIoError;
    if (st == kStatusOk && sqlite3_changes(db_) == 0) st = kStatusInvalidRecordAddress;
  }
  if (st == kStatusOk) st = write_keys(position, old_keys, {});
  return in_caller_txn ? end_write(st) : end_batched(st);
}

// Runs one statement of the transaction's control ("SAVEPOINT w", ...).
int SqliteFile::run(sqlite3_stmt** slot, const char* sql) {
  int st = prepare(slot, sql);
  if (st != kStatusOk) return st;
  st = status_of(sqlite3_step(*slot));
  sqlite3_reset(*slot);
  return st;
}

// An Update or a Delete: its own transaction, or inside the caller's a
// savepoint, so that one that fails leaves nothing of itself.
int SqliteFile::begin_write() {
  if (txn_lost_) return kStatusIoError;
  if (!in_txn_) return begin();
  end_scan();
  if (read_) sqlite3_reset(read_);
  return run(&savepoint_, "SAVEPOINT zt_write");
}

int SqliteFile::end_write(int st) {
  if (!in_txn_) {
    if (st == kStatusOk) st = commit();
    if (st != kStatusOk) rollback();
    return st;
  }
  if (st != kStatusOk && !sqlite3_get_autocommit(db_)) {
    if (run(&rollback_to_, "ROLLBACK TO zt_write") != kStatusOk) lose_transaction_on(SQLITE_ERROR);
  }
  if (in_txn_ && run(&release_, "RELEASE zt_write") != kStatusOk) lose_transaction_on(SQLITE_ERROR);
  lose_transaction_on(SQLITE_OK);
  return st;
}

// A failure SQLite answered by rolling the whole transaction back (a full
// disk, an I/O error), or one that could not be taken back (`rc` not OK):
// the transaction is lost, and the caller learns so at its end.
void SqliteFile::lose_transaction_on(int rc) {
  if (!in_txn_) return;
  if (rc == SQLITE_OK && !sqlite3_get_autocommit(db_)) return;
  rollback();
  in_txn_ = false;
  txn_lost_ = true;
}

int SqliteFile::begin_transaction() {
  if (in_txn_ || txn_lost_) return kStatusTransactionActive;
  int st = begin();
  if (st == kStatusOk) in_txn_ = true;
  return st;
}

int SqliteFile::end_transaction() { return close_transaction(/*make=*/true); }
int SqliteFile::abort_transaction() { return close_transaction(/*make=*/false); }

// Ends the caller's transaction, making its writes or dropping them.  A
// transaction lost to a failure is gone already: End learns so (2), Abort
// has nothing left to do.
int SqliteFile::close_transaction(bool make) {
  if (txn_lost_) {
    txn_lost_ = false;
    return make ? kStatusIoError : kStatusOk;
  }
  if (!in_txn_) return kStatusNoTransaction;
  end_scan();
  if (read_) sqlite3_reset(read_);
  in_txn_ = false;
  if (make) return commit();  // rolls back when it fails
  rollback();
  return kStatusOk;
}

int SqliteFile::count(uint32_t* records) {
  int st = ensure_read(true);
  if (st != kStatusOk) return st;
  st = prepare(&count_, "SELECT count(*) FROM records");
  if (st != kStatusOk) return st;
  int rc = sqlite3_step(count_);
  if (rc != SQLITE_ROW) {
    sqlite3_reset(count_);
    return status_of(rc);
  }
  *records = static_cast<uint32_t>(sqlite3_column_int64(count_, 0));
  sqlite3_reset(count_);
  return kStatusOk;
}

// ---------------------------------------------------------------------------

bool file_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The name SQLite is given for a data file's path.  A path is only ever a
// path: a relative one is written from "./" on, so that even a library
// built to read names as URIs by default never takes "file:x/zt1" (a data
// directory named "file:x") for a URI naming another file than the one
// the lock is on; and no file is opened through a symbolic link.
std::string sqlite_name(const std::string& path) { return path.empty() || path[0] == '/' ? path : "./" + path; }
// Each connection is used by the one thread that opened it, so SQLite need
// not take its connection mutex on every call.
constexpr int kPathFlags = SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;

[[nodiscard]] int exec_sql(sqlite3* db, const std::string& sql) {
  return status_of(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
}

void tune(sqlite3* db) {
  sqlite3_busy_timeout(db, kWriterWaitMs);
  sqlite3_extended_result_codes(db, 1);
  // Committed transactions are in the log file before the call returns, so
  // they survive the process being killed; only a power failure may lose
  // the last ones.
  sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  std::string checkpoint = "PRAGMA wal_autocheckpoint = " + std::to_string(kCheckpointPages);
  sqlite3_exec(db, checkpoint.c_str(), nullptr, nullptr, nullptr);
  std::string mmap = "PRAGMA mmap_size = " + std::to_string(kMmapBytes);
  sqlite3_exec(db, mmap.c_str(), nullptr, nullptr, nullptr);
}

// Removes the database and the files SQLite keeps beside it.
void remove_database(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) unlink((path + suffix).c_str());
}

class SqliteEngine : public StorageEngine {
 public:
  [[nodiscard]] int create(const std::string& path, const FileSpec& spec, bool replace) override;
  [[nodiscard]] int open(const std::string& path, bool exclusive, int wait_ms, bool batch_inserts,
           std::unique_ptr<StoredFile>* file) override;
  [[nodiscard]] int drop(const std::string& path) override;
  [[nodiscard]] int rename(const std::string& from, const std::string& to) override;
  [[nodiscard]] int exists(const std::string& path, bool* exists) override {
    *exists = file_exists(path);
    return kStatusOk;
  }
  [[nodiscard]] int try_guard(const std::string& path, std::unique_ptr<FileGuard>* guard,
                              GuardFailure* why) override {
    return try_lock_file_guard(path, guard, why);
  }
};

int SqliteEngine::rename(const std::string& from, const std::string& to) {
  if (!file_exists(from)) return kStatusFileNotFound;
  struct stat wal;
  if (stat((from + "-wal").c_str(), &wal) == 0 && wal.st_size > 0) return kStatusFileInUse;  // not all in the file
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
    return errno == EEXIST ? kStatusFileExists : kStatusIoError;
  for (const char* suffix : {"-wal", "-shm"}) unlink((from + suffix).c_str());
  return kStatusOk;
}

int SqliteEngine::drop(const std::string& path) {
  if (!file_exists(path)) return kStatusFileNotFound;
  remove_database(path);
  return kStatusOk;
}

int SqliteEngine::create(const std::string& path, const FileSpec& spec, bool replace) {
  FileLock lock;
  if (file_exists(path)) {
    if (!replace) return kStatusFileExists;
    int st = lock.acquire(path, /*exclusive=*/true, 0);
    if (st == kStatusFileInUse) return st;
    remove_database(path);
  } else {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) unlink((path + suffix).c_str());
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(sqlite_name(path).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kPathFlags,
                           nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return kStatusCreateIoError;
  }
  tune(db);
  int st = exec_sql(db, "PRAGMA journal_mode = WAL");
  std::string sql =
      "BEGIN;"
      "CREATE TABLE zt_meta (name TEXT PRIMARY KEY, value BLOB);"
      "CREATE TABLE records (id INTEGER PRIMARY KEY, data BLOB NOT NULL);";
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    std::string t = "key_" + std::to_string(k);
    sql += spec.keys[k].duplicates
               ? "CREATE TABLE " + t + " (k BLOB NOT NULL, id INTEGER NOT NULL, PRIMARY KEY (k, id)) WITHOUT ROWID;"
               : "CREATE TABLE " + t + " (k BLOB NOT NULL PRIMARY KEY, id INTEGER NOT NULL) WITHOUT ROWID;";
  }
  if (st == kStatusOk) st = exec_sql(db, sql);
  if (st == kStatusOk) {
    sqlite3_stmt* ins = nullptr;
    rc = sqlite3_prepare_v2(db, "INSERT INTO zt_meta (name, value) VALUES ('format', ?1), ('spec', ?2)", -1, &ins,
                            nullptr);
    std::string blob = serialize_file_spec(spec, 0);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(ins, 1, kFormatName, -1, SQLITE_STATIC);
      sqlite3_bind_blob(ins, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
      rc = sqlite3_step(ins);
    }
    sqlite3_finalize(ins);
    st = rc == SQLITE_DONE ? kStatusOk : kStatusCreateIoError;
  }
  if (st == kStatusOk) st = exec_sql(db, "COMMIT");
  sqlite3_close_v2(db);
  if (st != kStatusOk) {
    remove_database(path);
    return kStatusCreateIoError;
  }
  return kStatusOk;
}

// Reads the format mark and the file specification; 30 when the database is not
// one of ours, 2 when it cannot be read.
[[nodiscard]] int read_meta(sqlite3* db, FileSpec* spec) {
  sqlite3_stmt* q = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT name, value FROM zt_meta WHERE name IN ('format', 'spec')", -1, &q, nullptr);
  if (rc != SQLITE_OK) {
    int code = rc & 0xFF;
    // A readable database without our table is somebody else's file.
    return (code == SQLITE_ERROR) ? kStatusNotRecordManagerFile : kStatusIoError;
  }
  bool format_ok = false, have_spec = false;
  int st = kStatusOk;
  while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
    const char* name = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    if (name == nullptr) continue;
    if (std::strcmp(name, "format") == 0) {
      const unsigned char* v = sqlite3_column_text(q, 1);
      format_ok = v && std::strcmp(reinterpret_cast<const char*>(v), kFormatName) == 0;
    } else {
      const uint8_t* v = static_cast<const uint8_t*>(sqlite3_column_blob(q, 1));
      int n = sqlite3_column_bytes(q, 1);
      have_spec = true;
      if (parse_file_spec(v, v ? static_cast<size_t>(n) : 0, spec) != kStatusOk) st = kStatusIoError;
    }
  }
  sqlite3_finalize(q);
  if (rc != SQLITE_DONE) return kStatusIoError;
  if (!format_ok) return kStatusNotRecordManagerFile;
  if (!have_spec) return kStatusIoError;
  return st;
}

// 0 when the file starts like an SQLite database, 30 when it does not.
[[nodiscard]] int check_header(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return errno == ENOENT ? kStatusFileNotFound : kStatusIoError;
  char head[16] = {};
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (n != sizeof head || std::memcmp(head, "SQLite format 3", 16) != 0) return kStatusNotRecordManagerFile;
  return kStatusOk;
}

// Opens the database `name` (a path, or a URI with SQLITE_OPEN_URI) and
// reads its specification.  Returns 0 with the connection in *out, or the
// status with nothing left open.
[[nodiscard]] int open_database(const std::string& name, int flags, sqlite3** out, FileSpec* spec) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return kStatusIoError;
  }
  tune(db);
  int st = read_meta(db, spec);
  if (st != kStatusOk) {
    sqlite3_close_v2(db);
    return st;
  }
  *out = db;
  return kStatusOk;
}

// True when this process may write both the file and its directory.
bool may_write_beside(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return access(path.c_str(), W_OK) == 0 && access(dir.c_str(), W_OK) == 0;
}

// True when the database's write-ahead log holds anything.
bool has_log(const std::string& path) {
  struct stat st;
  return stat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

// The "file:" URI of a path: every byte other than a letter, a digit, one
// of "-._~" or "/" is percent-encoded, so that nothing in the path is read
// as URI syntax (a "?" or "#" in a directory name, a "%", a leading "//").
std::string file_uri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = path.empty() || path[0] != '/' ? "file:" : "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 0xF]);
    }
  }
  return uri;
}

// The file a data file's path names.  A firm may keep a data file on
// another disk behind a symbolic link; the lock, the header check and the
// database are then all taken on the file the link names, so that they
// agree, and every later open of it goes without following links.
int resolve_data_file(const std::string& given, std::string* path) {
  struct stat sb;
  if (lstat(given.c_str(), &sb) != 0) return errno == ENOENT || errno == ENOTDIR ? kStatusFileNotFound : kStatusIoError;
  *path = given;
  if (S_ISLNK(sb.st_mode)) {
    char* real = realpath(given.c_str(), nullptr);
    if (real == nullptr) return errno == ENOENT || errno == ENOTDIR ? kStatusFileNotFound : kStatusIoError;
    *path = real;
    free(real);
    if (lstat(path->c_str(), &sb) != 0) return kStatusFileNotFound;
  }
  return S_ISREG(sb.st_mode) ? kStatusOk : kStatusNotRecordManagerFile;
}

int SqliteEngine::open(const std::string& given, bool exclusive, int wait_ms, bool batch_inserts,
                        std::unique_ptr<StoredFile>* file) {
  std::string path;
  if (int st = resolve_data_file(given, &path); st != kStatusOk) return st;
  FileLock lock;
  int st = lock.acquire(path, exclusive, wait_ms);
  if (st != kStatusOk) return st;
  st = check_header(path);
  if (st != kStatusOk) return st;

  sqlite3* db = nullptr;
  FileSpec spec;
  int flags = (access(path.c_str(), W_OK) == 0 ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | kPathFlags;
  st = open_database(sqlite_name(path), flags, &db, &spec);
  // A reader that may not write the file or its directory cannot make the
  // log and index files SQLite keeps beside a database; unless a log with
  // transactions of a writer is there, the file is read as it stands.
  if (st == kStatusIoError && !may_write_beside(path) && !has_log(path))
    st = open_database(file_uri(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | kPathFlags, &db,
                       &spec);
  if (st != kStatusOk) return st;
  // A file a run makes for itself (its sort file) is written without
  // waiting for the disk: a process ending still loses nothing committed,
  // and a power failure costs only that run's file, which the next run
  // makes afresh.
  if (batch_inserts) sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
  auto f = std::make_unique<SqliteFile>(db, std::move(spec), batch_inserts);
  // The file lets go of the lock only after closing its connection.
  f->lock().take_from(lock);
  *file = std::move(f);
  return kStatusOk;
}

}  // namespace

StorageEngine* sqlite_engine() {
  // SQLite's memory statistics take a process-wide mutex on every
  // allocation; nothing here reads them.  Set before SQLite starts (a
  // process that started it already keeps the statistics).
  static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)configured;
  static SqliteEngine engine;
  return &engine;
}

}  // namespace zt
