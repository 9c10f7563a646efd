// One data file of the SQLite engine, open on its own connection: seeks,
// scans, reads by position, the writes and their transactions (the
// database's layout: sqlite_storage.cpp).
//
// Consecutive reads of a file share one read transaction.  It is renewed
// before a write, after the time limit, and at a repositioning when another
// writer has committed since it began (SqliteCommitWatch), so a
// repositioning sees what others committed before it, as a fresh
// transaction would.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/recmgr/engine_rules.h"
#include "platform/recmgr/file_lock.h"
#include "platform/recmgr/sqlite/sqlite_commit_watch.h"
#include "platform/recmgr/storage.h"

namespace zt {

// The record manager status of an SQLite result code.
[[nodiscard]] int sqlite_status(int rc);

// Statements per key: one per seek mode.
constexpr int kSeekModes = 8;

class SqliteFile : public StoredFile {
 public:
  SqliteFile(sqlite3* db, FileSpec spec, bool batch_inserts)
      : db_(db), spec_(std::move(spec)), batch_(batch_inserts) {
    size_t n = spec_.keys.size() + 1;
    seek_.assign(n * kSeekModes, nullptr);
    insert_key_.assign(n, nullptr);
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
    for (auto* v : {&seek_, &insert_key_, &delete_key_})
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
  [[nodiscard]] int stored_keys(uint32_t position, const KeysOfRecord& keys_of, OrderedKeys* keys);
  [[nodiscard]] int write_keys(uint32_t position, const OrderedKeys& old_keys, const OrderedKeys& keys);
  // Writes a new record's row and its key rows in the open transaction;
  // `*id` the row written (0 when none was), also when its key rows fail.
  [[nodiscard]] int write_record_rows(std::string_view record, const OrderedKeys& keys, sqlite3_int64* id);
  [[nodiscard]] bool undo_record_rows(sqlite3_int64 id, const OrderedKeys& keys);
  bool is_unique(int key) const { return key >= 0 && !spec_.keys[key].duplicates; }

  sqlite3* db_;
  FileSpec spec_;
  FileLock lock_;
  std::vector<sqlite3_stmt*> seek_;  // [(key + 1) * kSeekModes + mode]
  std::vector<sqlite3_stmt*> insert_key_, delete_key_;  // [key]
  sqlite3_stmt *begin_ = nullptr, *commit_ = nullptr, *rollback_ = nullptr;
  // The read transaction the reads share, and when it began.
  sqlite3_stmt *begin_read_ = nullptr, *end_read_ = nullptr;
  bool reading_ = false;
  bool writing_ = false;  // inside a write transaction of this connection
  bool had_read_ = false;
  long long read_started_ = 0;
  SqliteCommitWatch watch_;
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
  // returned last (its key seen in the statement's row, which stays as it
  // is until the statement is stepped on or reset).
  sqlite3_stmt* scan_ = nullptr;
  int scan_key_ = 0;
  bool scan_forward_ = true;
  std::string_view scan_last_key_;
  uint32_t scan_last_pos_ = 0;
  std::string seek_key_;  // the key the scan's statement is bound to
};

}  // namespace zt
