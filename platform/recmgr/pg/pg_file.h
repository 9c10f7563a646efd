// One data file of the database server engine, open on a session (most
// often the process's shared one, pg_session.h) that holds the file's open
// lock: seeks with their read-ahead, reads by position, the writes and
// their transactions, and the batch of an accelerated file, and the
// entries read ahead on a hint.  A transaction that spans calls (Begin
// Transaction, an accelerated file's batch) runs on a connection of the
// file's own, so that it never takes in another file's statements; so
// does a file that goes on hinting (after its first 16 hints), so that the
// server reads its hints beside other files' hints.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/recmgr/engine_rules.h"
#include "platform/recmgr/pg/pg_look_ahead.h"
#include "platform/recmgr/pg/pg_session.h"
#include "platform/recmgr/pg_connection.h"
#include "platform/recmgr/storage.h"

namespace zt {

class PgFile : public StoredFile {
 public:
  // Takes over the open lock of file `id` that `session` holds (exclusive
  // or shared); Close lets go of it.
  PgFile(std::shared_ptr<PgSession> session, int id, bool exclusive, FileSpec spec, bool batch_inserts)
      : session_(std::move(session)),
        conn_(&session_->conn()),
        exclusive_(exclusive),
        id_(id),
        spec_(std::move(spec)),
        batch_(batch_inserts),
        fresh_used_((spec_.keys.size() + 1) * kSeekModes),
        hint_used_(spec_.keys.size() + 1),
        hint_limit_(spec_.keys.size() + 1, 0),
        look_ahead_(conn_) {}
  // Rolls back what is left open and lets go of the open lock.
  ~PgFile() override;

  const FileSpec& spec() const override { return spec_; }

  [[nodiscard]] int seek(int key, SeekMode mode, std::string_view ordered_key, uint32_t position,
                         FoundEntry* found) override;
  [[nodiscard]] int read(uint32_t position, FoundEntry* found) override;
  // Sends, without waiting, the statement that reads the first entries at
  // or after each key (as many per key as the seeks of the last hint went
  // on to use), kept for the seeks that follow while a scan's rows would
  // be (pg_look_ahead.h).  Inside a transaction or an open batch a hint
  // reads nothing: a failure of its statement would take the writes with
  // it.
  [[nodiscard]] int prefetch(int key, const std::vector<std::string>& ordered_keys) override;
  // Sends the statement that reads the records at these positions, kept
  // for the reads by position that follow on the same terms.
  [[nodiscard]] int prefetch_positions(const std::vector<uint32_t>& positions) override;
  [[nodiscard]] int insert(std::string_view record, const OrderedKeys& keys, uint32_t* position) override;
  // Inside the caller's transaction, the records and their key rows go in
  // through COPY, one statement per table; when the server refuses that
  // (a unique key taken), it is taken back and the records go in one by
  // one, which stops at the refused record with its status.
  [[nodiscard]] int insert_many(const std::vector<std::string_view>& records, const std::vector<OrderedKeys>& keys,
                                size_t* inserted) override;
  [[nodiscard]] int update(uint32_t position, const KeysOfRecord& old_keys_of, std::string_view record,
                           const OrderedKeys& keys) override;
  [[nodiscard]] int remove(uint32_t position, const KeysOfRecord& old_keys_of) override;
  [[nodiscard]] int count(uint32_t* records) override;
  [[nodiscard]] int finish() override {
    if (in_txn_ || txn_lost_) (void)close_transaction(false);
    return flush_batch();
  }
  [[nodiscard]] int begin_transaction() override;
  [[nodiscard]] int end_transaction() override { return close_transaction(/*make=*/true); }
  [[nodiscard]] int abort_transaction() override { return close_transaction(/*make=*/false); }

 private:
  // Reads up to `limit` rows from the position; `fixed_limit` writes the
  // limit into the statement's text (a statement of its own per limit).
  [[nodiscard]] int query(int key, SeekMode mode, std::string_view ordered_key, uint32_t position, int limit,
                          bool fixed_limit);
  // Notes how many rows the scan begun at the last fresh position used.
  void remember_scan_use();
  static size_t uses_index(int key, SeekMode mode);
  // The rows a fresh position on `key` in `mode` reads: as many as the
  // longest of the last scans from such a position used (1 before any),
  // rounded up to a step of a few statements' own (at most kReadAheadMax).
  int fresh_limit(int key, SeekMode mode) const;
  // The rows the next read of a scan that used up its rows reads (asked
  // for ahead: once `more_used` rows more are used).
  int continuation_limit(int more_used = 0) const;
  [[nodiscard]] int hand_out(FoundEntry* found);
  void end_scan() { scan_active_ = false; }
  // Answers a kAtOrAfter seek from the entries hints read: -1 when they
  // do not hold its key or are no longer to be served.
  [[nodiscard]] int seek_prefetched(int key, std::string_view ordered_key, FoundEntry* found);
  // Every write of this process on the server ends what hints read.
  void note_write();
  // The rows a hint reads per key.
  int prefetch_limit(int key) const;
  // A scan that went on past its rows kContinuationsBeforeAhead times has
  // its next rows asked for, without waiting, as soon as these came;
  // take_rows_ahead() hands them over when the scan goes on right after
  // them (0), else answers -1 and the scan reads as without them.
  void send_rows_ahead(int key, SeekMode mode);
  [[nodiscard]] int take_rows_ahead(int key, SeekMode mode);
  // True while a hint may be sent (no transaction or batch open).
  bool may_hint() const { return !in_txn_ && !txn_lost_ && !batch_.open(); }
  [[nodiscard]] int flush_batch();
  // Moves the file's work to a connection of its own (before a transaction
  // that spans calls begins, or once it sent many hints), unless it has
  // one.
  [[nodiscard]] int work_alone();
  // Before a hint is sent: moves the file to a connection of its own once
  // it sent enough hints on the shared session (tried once).
  void hint_where();
  [[nodiscard]] int copy_rows(const std::vector<std::string_view>& records, const std::vector<OrderedKeys>& keys);
  [[nodiscard]] int open_batch();
  [[nodiscard]] int batch_written(int st);
  [[nodiscard]] int lock_record(uint32_t position, const KeysOfRecord& keys_of, OrderedKeys* keys, bool in_batch);
  [[nodiscard]] int finish_write(int st);
  [[nodiscard]] int close_transaction(bool make);
  [[nodiscard]] int begin_savepoint();
  [[nodiscard]] int end_savepoint(int st);
  void lose_transaction();
  bool is_unique(size_t key) const { return !spec_.keys[key].duplicates; }
  std::string seek_sql(int key, SeekMode mode) const;

  std::shared_ptr<PgSession> session_;  // holds the open lock
  PgConnection* conn_;                   // where the file's statements go
  std::unique_ptr<PgConnection> own_;    // the file's own connection, once it needed one
  int hints_sent_ = 0;                   // on the shared session (counted up to one past the bound)
  bool exclusive_;
  int id_;
  FileSpec spec_;
  WriteBatch batch_;
  // The caller's transaction: open, or lost to a failure (rolled back)
  // until the caller ends or abandons it.
  bool in_txn_ = false;
  bool txn_lost_ = false;
  PgResult read_result_;

  // The scan in progress: rows read ahead (in rows_, or a span of the rows
  // a hint read), the next one to hand out, and the entry handed out
  // last.
  bool scan_active_ = false;
  PgResult rows_;
  const PgResult* scan_rows_ = &rows_;
  int next_row_ = 0;
  int end_row_ = 0;
  bool rows_complete_ = false;  // the last read reached the end
  int next_limit_ = 1;
  int scan_key_ = 0;
  bool scan_forward_ = true;
  long long scan_started_ = 0;
  std::string scan_last_key_;
  uint32_t scan_last_pos_ = 0;
  // Rows handed out since the last fresh position (on counted_key_ in
  // counted_mode_), and per key (index key + 1) and mode how many the last
  // such scans used: a Get Greater that passes a group uses one row where
  // the Get Greater or Equal into the next group's period uses many.
  static constexpr size_t kSeekModes = 8;
  struct RecentUses {
    static constexpr int kKept = 8;
    int used[kKept] = {};
    int kept = 0;
    int next = 0;
  };
  int scan_used_ = 0;
  int counted_key_ = kPhysicalOrder - 1;
  SeekMode counted_mode_ = SeekMode::kFirst;
  std::vector<RecentUses> fresh_used_;
  // Per key (index key + 1), how many rows each scan used since the last
  // hint on that key.
  std::vector<std::vector<int>> hint_used_;
  // Per key, the rows per key the last hint read (0 before any): a hint
  // given before any look-up of the one before reads as many.
  std::vector<int> hint_limit_;

  // What the look-ahead hints read.
  PgLookAhead look_ahead_;
  // The next rows of the scan asked for ahead: the continuation they are
  // (after which entry, how many), when they were asked for and the
  // process's count of writes then; `ticket` 0 when none is on its way.
  static constexpr int kContinuationsBeforeAhead = 2;
  struct RowsAhead {
    uint64_t ticket = 0;
    int key = 0;
    SeekMode mode = SeekMode::kFirst;
    std::string after_key;
    uint32_t after_pos = 0;
    int limit = 0;
    long long sent = 0;
    unsigned long long writes = 0;
  };
  RowsAhead rows_ahead_;
  int continuations_ = 0;  // of the scan in progress
};

}  // namespace zt
