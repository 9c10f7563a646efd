#include "platform/recmgr/sqlite/sqlite_file.h"

#include <cstring>

#include "platform/recmgr/btrv.h"

namespace zt {

int sqlite_status(int rc) {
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

int SqliteFile::prepare(sqlite3_stmt** slot, std::string_view sql) {
  if (*slot) {
    sqlite3_reset(*slot);
    sqlite3_clear_bindings(*slot);
    return kStatusOk;
  }
  return sqlite_status(sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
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
    return rc == SQLITE_DONE ? kStatusEndOfFile : sqlite_status(rc);
  }
  found->position = static_cast<uint32_t>(sqlite3_column_int64(scan_, 1));
  const void* k = sqlite3_column_blob(scan_, 0);
  found->ordered_key = std::string_view(static_cast<const char*>(k), sqlite3_column_bytes(scan_, 0));
  const void* d = sqlite3_column_blob(scan_, 2);
  found->record = std::string_view(static_cast<const char*>(d), sqlite3_column_bytes(scan_, 2));
  if ((k == nullptr && !found->ordered_key.empty()) || (d == nullptr && !found->record.empty())) {
    end_scan();  // the row cannot be read: no scan goes on past it
    return kStatusIoError;
  }
  scan_last_key_ = found->ordered_key;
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
    return rc == SQLITE_DONE ? kStatusInvalidRecordAddress : sqlite_status(rc);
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
  st = sqlite_status(sqlite3_step(begin_read_));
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
  st = sqlite_status(sqlite3_step(begin_));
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
    return sqlite_status(rc) == kStatusDuplicateKey ? kStatusIoError : sqlite_status(rc);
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
      if (rc != SQLITE_DONE) return sqlite_status(rc) == kStatusDuplicateKey ? kStatusIoError : sqlite_status(rc);
    }
    if (has) {
      int st = prepare_on_key(&insert_key_[k], "INSERT INTO ", k, " (k, id) VALUES (?1, ?2)");
      if (st != kStatusOk) return st;
      sqlite3_bind_blob(insert_key_[k], 1, (*after)->data(), static_cast<int>((*after)->size()), SQLITE_STATIC);
      sqlite3_bind_int64(insert_key_[k], 2, position);
      int rc = sqlite3_step(insert_key_[k]);
      sqlite3_reset(insert_key_[k]);
      if (rc != SQLITE_DONE) return sqlite_status(rc);
    }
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
  if (rc != SQLITE_DONE) return sqlite_status(rc);
  *id = sqlite3_last_insert_rowid(db_);
  if (*id <= 0 || *id > 0xFFFFFFFFLL) return kStatusIoError;  // positions are 32 bits
  return write_keys(static_cast<uint32_t>(*id), {}, keys);
}

// Takes back what a failed insert wrote of itself (its record row `id`, 0
// when it wrote none, and its key rows), leaving the rest of the open
// transaction as it was.  False when the transaction is gone or the rows
// could not be taken back.
bool SqliteFile::undo_record_rows(sqlite3_int64 id, const OrderedKeys& keys) {
  if (sqlite3_get_autocommit(db_)) return false;
  if (id == 0) return true;
  // Rows of keys not written yet delete nothing.
  int st = write_keys(static_cast<uint32_t>(id), keys, {});
  if (st == kStatusOk) st = prepare(&delete_rec_, "DELETE FROM records WHERE id = ?1");
  if (st != kStatusOk) return false;
  sqlite3_bind_int64(delete_rec_, 1, id);
  st = sqlite_status(sqlite3_step(delete_rec_));
  sqlite3_reset(delete_rec_);
  return st == kStatusOk;
}

int SqliteFile::insert(std::string_view record, const OrderedKeys& keys, uint32_t* position) {
  if (txn_lost_) return kStatusIoError;
  if (in_txn_) {
    // Inside the caller's transaction: no savepoint on the way of a load
    // of many records; a failed insert takes back what it wrote itself.
    end_scan();
    sqlite3_int64 id = 0;
    int st = write_record_rows(record, keys, &id);
    if (st == kStatusOk) {
      *position = static_cast<uint32_t>(id);
      return kStatusOk;
    }
    if (!undo_record_rows(id, keys)) lose_transaction_on(SQLITE_ERROR);
    return st;
  }
  int st = begin_batched();
  if (st != kStatusOk) return st;
  sqlite3_int64 id = 0;
  st = write_record_rows(record, keys, &id);
  if (st == kStatusDuplicateKey && batch_.enabled()) {
    // A refused insert leaves the batch whole: what it wrote of itself is
    // taken back, the batch goes on.  When that fails the batch is lost
    // (end_batched rolls it back), a failure of the file, not a refusal.
    if (undo_record_rows(id, keys)) return st;
    st = kStatusIoError;
  }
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
    st = rc == SQLITE_DONE ? kStatusOk : sqlite_status(rc);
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
    st = rc == SQLITE_DONE ? kStatusOk : sqlite_status(rc);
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
  st = sqlite_status(sqlite3_step(*slot));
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
    return sqlite_status(rc);
  }
  *records = static_cast<uint32_t>(sqlite3_column_int64(count_, 0));
  sqlite3_reset(count_);
  return kStatusOk;
}

}  // namespace zt
