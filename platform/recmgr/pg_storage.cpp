// The database server engine: every data file lives in the PostgreSQL
// database that ZTSERVER names, under its path.
//   zt_files(id, path, format, spec)   the catalog: one row per file, its
//                                       path (bytes), format mark and
//                                       Create specification
//   zt_rec_<id>(pos, data)              the records; pos is the record's
//                                       position, from an identity column
//                                       held within 1 .. 2^32 - 1
//   zt_key_<id>_<n>(k, pos)             per key n, primary key (k, pos) for
//                                       keys with duplicates and (k) for
//                                       unique keys; a null key has no row
// bytea compares as unsigned bytes and then by length, which is exactly the
// order of the ordered key forms.
//
// Each open file has its own connection (its session).  An open holds an
// advisory lock on the file's id in that session, shared or, for an
// exclusive open, exclusive: the server drops it when the session ends,
// however the client ends.  Each write is one committed transaction before
// the call returns (a killed client loses only an unfinished one); a
// writer waits up to 3 s for a record another writer holds, then answers
// 84.  An accelerated open (a file a run makes for itself) keeps its inserts
// and deletes in one transaction, which its own reads see and do not end.
//
// Table names are built from numbers only; paths and records are always
// statement parameters.
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/recmgr/absolute_path.h"
#include "platform/recmgr/btrv.h"
#include "platform/recmgr/engine_rules.h"
#include "platform/recmgr/pg_connection.h"
#include "platform/recmgr/server_lock.h"
#include "platform/recmgr/storage.h"

namespace zt {

namespace {

// Advisory lock classes (two-integer key space): the open locks of files,
// by file id, and the one lock that serialises creating the catalog.
constexpr int kOpenLockClass = 0x5A54;
constexpr int kCatalogLockClass = 0x5A55;
// Rows read ahead are handed out while the scan goes on in order, for at
// most kSnapshotMaxMs; then the file reads afresh and sees other writers' work.
constexpr int kReadAheadMax = 512;
// An open retries this often when the file it looked up was replaced
// before it could lock it.
constexpr int kOpenAttempts = 3;

std::string rec_table(int id) { return "zt_rec_" + std::to_string(id); }
std::string key_table(int id, size_t k) { return "zt_key_" + std::to_string(id) + "_" + std::to_string(k); }
// "$n", built by appending (g++ 12 warns falsely about "$" + string in an
// optimised build).
std::string param(int n) {
  std::string p(1, '$');
  p += std::to_string(n);
  return p;
}

// Creates the catalog when the database has none yet.
[[nodiscard]] int ensure_catalog(PgConnection& c) {
  PgResult r;
  int st = c.exec("", "SELECT to_regclass('zt_files') IS NOT NULL", {}, &r);
  if (st != kStatusOk) return st;
  if (r.rows() == 1 && r.boolean(0, 0)) return kStatusOk;
  st = c.exec_simple("BEGIN");
  if (st == kStatusOk)
    st = c.exec_simple(("SELECT pg_advisory_xact_lock(" + std::to_string(kCatalogLockClass) + ", 0)").c_str());
  if (st == kStatusOk)
    st = c.exec_simple(
        "CREATE TABLE IF NOT EXISTS zt_files ("
        " id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
        " path bytea NOT NULL UNIQUE,"
        " format text NOT NULL,"
        " spec bytea NOT NULL)");
  if (st == kStatusOk) st = c.exec_simple("COMMIT");
  if (st != kStatusOk) c.rollback();
  return st;
}

[[nodiscard]] int connect_to_server(PgConnection* c) {
  std::string conninfo = server_conninfo();
  int st = c->connect(conninfo, kWriterWaitMs);
  if (st == kStatusOk) st = ensure_catalog(*c);
  return st;
}

// The process's connection for whole-file work (create, drop, look-ups),
// kept between calls; a new one when the connection string changed, the
// session was lost, or this is a forked child.
class AdminConnection {
 public:
  [[nodiscard]] int get(PgConnection** out) {
    std::string conninfo = server_conninfo();
    if (!conn_ || conninfo != conninfo_ || owner_ != getpid() || !conn_->connected()) {
      if (conn_ && owner_ != getpid()) (void)conn_.release();  // the parent's: never touched here
      conn_ = std::make_unique<PgConnection>();
      conninfo_ = conninfo;
      owner_ = getpid();
      int st = connect_to_server(conn_.get());
      if (st != kStatusOk) {
        conn_.reset();
        return st;
      }
    }
    *out = conn_.get();
    return kStatusOk;
  }

 private:
  std::unique_ptr<PgConnection> conn_;
  std::string conninfo_;
  pid_t owner_ = 0;
};

AdminConnection& admin() {
  static auto* a = new AdminConnection;  // never destroyed: children must not close it
  return *a;
}

// Runs `work` on the admin connection; once more on a fresh connection
// when the kept one turns out to be lost (the server was restarted).
template <typename Work>
[[nodiscard]] int with_admin(Work work) {
  int st = kStatusOk;
  for (int attempt = 0; attempt < 2; ++attempt) {
    PgConnection* c = nullptr;
    st = admin().get(&c);
    if (st != kStatusOk) return st;
    st = work(*c);
    if (st != kStatusServerUnreachable) return st;
    c->close();
  }
  return st;
}

// The SQL of the table set of file `id` with `spec`.
std::string create_tables_sql(int id, const FileSpec& spec) {
  std::string sql = "CREATE TABLE " + rec_table(id) +
                    " (pos bigint GENERATED ALWAYS AS IDENTITY (MINVALUE 1 MAXVALUE 4294967295) PRIMARY KEY,"
                    " data bytea NOT NULL);";
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    sql += "CREATE TABLE " + key_table(id, k) +
           (spec.keys[k].duplicates ? " (k bytea NOT NULL, pos bigint NOT NULL, PRIMARY KEY (k, pos));"
                                    : " (k bytea PRIMARY KEY, pos bigint NOT NULL);");
  }
  return sql;
}

// Drops the tables of file `id`; `spec_bytes` is its stored specification
// (when it cannot be read, every key table a file may have is named).
std::string drop_tables_sql(int id, std::string_view spec_bytes) {
  FileSpec spec;
  size_t keys = kMaxKeys;
  if (parse_file_spec(reinterpret_cast<const uint8_t*>(spec_bytes.data()), spec_bytes.size(), &spec) == kStatusOk)
    keys = spec.keys.size();
  std::string sql = "DROP TABLE IF EXISTS " + rec_table(id);
  for (size_t k = 0; k < keys; ++k) sql += ", " + key_table(id, k);
  return sql;
}

// Inside an open transaction: locks the catalog row of `path`.  `*id` is
// 0 when there is no such file.
[[nodiscard]] int find_for_update(PgConnection& c, const std::string& path, int* id, std::string* spec) {
  PgResult r;
  int st = c.exec("claim", "SELECT id, spec FROM zt_files WHERE path = $1 FOR UPDATE", {PgParam::of_bytes(path)}, &r);
  if (st != kStatusOk) return st;
  *id = r.rows() == 0 ? 0 : r.int4(0, 0);
  if (*id != 0) spec->assign(r.bytes(0, 1));
  return kStatusOk;
}

// Removes the file `id` (its row locked) from the database, once nobody has
// it open: the file's open lock is taken exclusively for the transaction.
[[nodiscard]] int drop_file(PgConnection& c, int id, std::string_view spec) {
  PgResult l;
  int st = c.exec("claim_lock",
                  "SELECT pg_try_advisory_xact_lock(" + std::to_string(kOpenLockClass) + ", $1::integer)",
                  {PgParam::of_int8(id)}, &l);
  if (st != kStatusOk) return st;
  if (l.rows() != 1 || !l.boolean(0, 0)) return kStatusFileInUse;
  st = c.exec_simple(drop_tables_sql(id, spec).c_str());
  if (st == kStatusOk) st = c.exec("unlist", "DELETE FROM zt_files WHERE id = $1::integer", {PgParam::of_int8(id)});
  return st;
}

// ---------------------------------------------------------------------------

class PgFile : public StoredFile {
 public:
  PgFile(std::unique_ptr<PgConnection> conn, int id, FileSpec spec, bool batch_inserts)
      : conn_(std::move(conn)), id_(id), spec_(std::move(spec)), batch_(batch_inserts) {}
  ~PgFile() override {
    // Close reports a failed commit through finish(); a file dropped
    // without Close (the process ending) can only try.  The caller's
    // transaction is never committed here.
    if (in_txn_) conn_->rollback();
    (void)flush_batch();
  }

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
    if (in_txn_ || txn_lost_) (void)close_transaction(false);
    return flush_batch();
  }
  [[nodiscard]] int begin_transaction() override;
  [[nodiscard]] int end_transaction() override { return close_transaction(/*make=*/true); }
  [[nodiscard]] int abort_transaction() override { return close_transaction(/*make=*/false); }

 private:
  [[nodiscard]] int query(int key, SeekMode mode, std::string_view ordered_key, uint32_t position, int limit);
  [[nodiscard]] int hand_out(FoundEntry* found);
  void end_scan() { scan_active_ = false; }
  [[nodiscard]] int flush_batch();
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

  std::unique_ptr<PgConnection> conn_;
  int id_;
  FileSpec spec_;
  WriteBatch batch_;
  // The caller's transaction: open, or lost to a failure (rolled back)
  // until the caller ends or abandons it.
  bool in_txn_ = false;
  bool txn_lost_ = false;
  PgResult read_result_;

  // The scan in progress: rows read ahead, the next one to hand out, and
  // the entry handed out last.
  bool scan_active_ = false;
  PgResult rows_;
  int next_row_ = 0;
  bool rows_complete_ = false;  // the last read reached the end
  int next_limit_ = 1;
  int scan_key_ = 0;
  bool scan_forward_ = true;
  long long scan_started_ = 0;
  std::string scan_last_key_;
  uint32_t scan_last_pos_ = 0;
};

std::string PgFile::seek_sql(int key, SeekMode mode) const {
  bool fwd = is_forward(mode);
  std::string sql;
  if (key == kPhysicalOrder) {
    sql = "SELECT NULL::bytea, pos, data FROM " + rec_table(id_);
    switch (mode) {
      case SeekMode::kAtOrAfter: sql += " WHERE pos >= $2"; break;
      case SeekMode::kAfter:
      case SeekMode::kAfterEntry: sql += " WHERE pos > $2"; break;
      case SeekMode::kAtOrBefore: sql += " WHERE pos <= $2"; break;
      case SeekMode::kBefore:
      case SeekMode::kBeforeEntry: sql += " WHERE pos < $2"; break;
      default: break;
    }
    sql += fwd ? " ORDER BY pos" : " ORDER BY pos DESC";
    return sql + " LIMIT $3";
  }
  bool unique = is_unique(static_cast<size_t>(key));
  sql = "SELECT x.k, x.pos, r.data FROM " + key_table(id_, static_cast<size_t>(key)) + " AS x JOIN " +
        rec_table(id_) + " AS r ON r.pos = x.pos";
  switch (mode) {
    case SeekMode::kAtOrAfter: sql += " WHERE x.k >= $1"; break;
    case SeekMode::kAfter: sql += " WHERE x.k > $1"; break;
    case SeekMode::kAtOrBefore: sql += " WHERE x.k <= $1"; break;
    case SeekMode::kBefore: sql += " WHERE x.k < $1"; break;
    case SeekMode::kAfterEntry: sql += unique ? " WHERE x.k > $1" : " WHERE (x.k, x.pos) > ($1, $2)"; break;
    case SeekMode::kBeforeEntry: sql += unique ? " WHERE x.k < $1" : " WHERE (x.k, x.pos) < ($1, $2)"; break;
    default: break;
  }
  if (unique) sql += fwd ? " ORDER BY x.k" : " ORDER BY x.k DESC";
  else sql += fwd ? " ORDER BY x.k, x.pos" : " ORDER BY x.k DESC, x.pos DESC";
  // Parameters a statement does not name are harmless: their types are given.
  return sql + " LIMIT $3";
}

int PgFile::query(int key, SeekMode mode, std::string_view ordered_key, uint32_t position, int limit) {
  // A fresh position reads one row through a statement of its own: with the
  // limit fixed in its text the server plans it as the single index probe
  // it is, where a limit given as a parameter is planned for many rows.
  std::string name = "seek_" + std::to_string(key + 1) + "_" + std::to_string(static_cast<int>(mode));
  std::string sql = seek_sql(key, mode);
  if (limit == 1) {
    name += "_1";
    sql.replace(sql.rfind("LIMIT $3"), std::string::npos, "LIMIT 1");
  }
  std::vector<PgParam> params{key == kPhysicalOrder ? PgParam::null() : PgParam::of_bytes(ordered_key),
                              PgParam::of_int8(position), PgParam::of_int8(limit)};
  int st = conn_->exec(name, sql, params, &rows_);
  if (st != kStatusOk) {
    end_scan();
    return st;
  }
  next_row_ = 0;
  rows_complete_ = rows_.rows() < limit;
  scan_active_ = true;
  scan_key_ = key;
  scan_forward_ = is_forward(mode);
  scan_started_ = now_ms();
  return kStatusOk;
}

int PgFile::hand_out(FoundEntry* found) {
  if (next_row_ >= rows_.rows()) {
    end_scan();
    return kStatusEndOfFile;
  }
  int row = next_row_++;
  int64_t pos = rows_.int8(row, 1);
  if (pos <= 0 || pos > 0xFFFFFFFFLL) return kStatusIoError;
  found->position = static_cast<uint32_t>(pos);
  found->ordered_key = scan_key_ == kPhysicalOrder ? std::string_view() : rows_.bytes(row, 0);
  found->record = rows_.bytes(row, 2);
  scan_last_key_.assign(found->ordered_key);
  scan_last_pos_ = found->position;
  return kStatusOk;
}

int PgFile::seek(int key, SeekMode mode, std::string_view ordered_key, uint32_t position, FoundEntry* found) {
  if (key < kPhysicalOrder || key >= static_cast<int>(spec_.keys.size())) return kStatusInvalidKeyNumber;
  bool fwd = is_forward(mode);
  bool goes_on = scan_active_ && (mode == SeekMode::kAfterEntry || mode == SeekMode::kBeforeEntry) &&
                 scan_key_ == key && scan_forward_ == fwd && scan_last_pos_ == position &&
                 (key == kPhysicalOrder || scan_last_key_ == ordered_key) &&
                 now_ms() - scan_started_ < kSnapshotMaxMs;
  if (goes_on) {
    if (next_row_ < rows_.rows()) return hand_out(found);
    if (rows_complete_) {
      end_scan();
      return kStatusEndOfFile;
    }
    // The rows read ahead are used up: read the next, more of them.
    next_limit_ = std::min(next_limit_ * 8, kReadAheadMax);
    std::string last = scan_last_key_;
    int st = query(key, mode, last, scan_last_pos_, next_limit_);
    if (st != kStatusOk) return st;
    return hand_out(found);
  }
  // A fresh position: one row, since a Get Equal or a single Get Next may
  // be all the caller wants; a scan that goes on reads ahead more and more.
  next_limit_ = 1;
  int st = query(key, mode, ordered_key, position, next_limit_);
  if (st != kStatusOk) return st;
  return hand_out(found);
}

int PgFile::read(uint32_t position, FoundEntry* found) {
  end_scan();
  int st = conn_->exec("read", "SELECT data FROM " + rec_table(id_) + " WHERE pos = $1", {PgParam::of_int8(position)},
                       &read_result_);
  if (st != kStatusOk) return st;
  if (read_result_.rows() == 0) return kStatusInvalidRecordAddress;
  found->position = position;
  found->ordered_key = {};
  found->record = read_result_.bytes(0, 0);
  return kStatusOk;
}

// Commits the inserts of the open batch.
int PgFile::flush_batch() {
  if (!batch_.close()) return kStatusOk;
  int st = conn_->exec_simple("COMMIT");
  if (st != kStatusOk) conn_->rollback();
  return st == kStatusDuplicateKey ? kStatusIoError : st;
}

int PgFile::insert(std::string_view record, const OrderedKeys& keys, uint32_t* position) {
  end_scan();
  if (txn_lost_) return kStatusIoError;
  if (int st = open_batch(); st != kStatusOk) return st;
  // One statement writes the record and its key rows, or nothing: it finds
  // a unique key already taken first, so that a refused insert leaves an
  // open batch whole.
  std::string guard;
  std::string sql;
  std::vector<PgParam> params{PgParam::of_bytes(record)};
  for (size_t k = 0; k < spec_.keys.size(); ++k) {
    int p = static_cast<int>(k) + 2;
    bool has = k < keys.size() && keys[k].has_value();
    params.push_back(has ? PgParam::of_bytes(*keys[k]) : PgParam::null());
    if (is_unique(k))
      guard += (guard.empty() ? " WHERE " : " AND ") + std::string("NOT EXISTS (SELECT 1 FROM ") + key_table(id_, k) +
               " WHERE k = " + param(p) + ")";
    sql += ", k" + std::to_string(k) + " AS (INSERT INTO " + key_table(id_, k) + " (k, pos) SELECT " + param(p) +
           ", pos FROM r WHERE " + param(p) + " IS NOT NULL)";
  }
  sql = "WITH r AS (INSERT INTO " + rec_table(id_) + " (data) SELECT $1" + guard + " RETURNING pos)" + sql +
        " SELECT pos FROM r";
  PgResult r;
  int st = conn_->exec("insert", sql, params, &r);
  bool refused = st == kStatusOk && r.rows() == 0;  // a unique key taken: nothing written
  if (refused) return kStatusDuplicateKey;
  if (in_txn_) {
    // The statement wrote all or nothing; one that failed took the whole
    // transaction with it on the server.
    if (st != kStatusOk && conn_->transaction_failed()) lose_transaction();
    if (st != kStatusOk) return st;
    const int64_t at = r.int8(0, 0);
    if (at <= 0 || at > 0xFFFFFFFFLL) return kStatusIoError;  // positions are 32 bits
    *position = static_cast<uint32_t>(at);
    return kStatusOk;
  }
  int64_t pos = st == kStatusOk ? r.int8(0, 0) : 0;
  if (st == kStatusOk && (pos <= 0 || pos > 0xFFFFFFFFLL)) st = kStatusIoError;  // positions are 32 bits
  if (batch_.open()) {
    st = batch_written(st);
    if (st != kStatusOk) {
      batch_.close();  // a failed insert takes the batch with it
      conn_->rollback();
      return st;
    }
  }
  if (st != kStatusOk) return st;
  *position = static_cast<uint32_t>(pos);
  return kStatusOk;
}

// Opens the batch of an accelerated file, unless one is open (or the
// caller's transaction holds the writes).
int PgFile::open_batch() {
  if (!batch_.enabled() || batch_.open() || in_txn_) return kStatusOk;
  int st = conn_->exec_simple("BEGIN");
  if (st != kStatusOk) return st;
  batch_.opened();
  return kStatusOk;
}

// After a write `st` inside the batch: commits the batch once it reached
// its bounds; a statement that failed leaves only its rollback.
int PgFile::batch_written(int st) {
  if (st == kStatusOk && batch_.counted()) return flush_batch();
  if (st != kStatusOk && conn_->transaction_failed()) {
    batch_.close();
    conn_->rollback();
  }
  return st;
}

// Opens the write's transaction (or, inside an accelerated file's batch,
// goes on in it) and locks the record at `position` (a writer that holds
// it is waited for), computing its ordered keys as stored.
int PgFile::lock_record(uint32_t position, const KeysOfRecord& keys_of, OrderedKeys* keys, bool in_batch) {
  end_scan();
  int st = in_batch ? open_batch() : flush_batch();
  if (st != kStatusOk) return st;
  if (!in_batch) st = conn_->exec_simple("BEGIN");
  if (st != kStatusOk) return st;
  PgResult r;
  st = conn_->exec("lock", "SELECT data FROM " + rec_table(id_) + " WHERE pos = $1 FOR UPDATE",
                   {PgParam::of_int8(position)}, &r);
  if (st != kStatusOk) return st;
  if (r.rows() == 0) return kStatusInvalidRecordAddress;
  return keys_of(r.bytes(0, 0), keys) ? kStatusOk : kStatusIoError;
}

// Commits the write's transaction when `st` is 0, else rolls it back.
int PgFile::finish_write(int st) {
  if (st == kStatusOk) {
    st = conn_->exec_simple("COMMIT");
    if (st == kStatusDuplicateKey) st = kStatusIoError;
  }
  if (st != kStatusOk) conn_->rollback();
  return st;
}

int PgFile::update(uint32_t position, const KeysOfRecord& old_keys_of, std::string_view record,
                   const OrderedKeys& keys) {
  // Inside the caller's transaction a savepoint stands for the write's own
  // transaction.
  const bool in_txn = in_txn_ || txn_lost_;
  if (in_txn) {
    if (int st = begin_savepoint(); st != kStatusOk) return st;
  }
  auto done = [&](int st) { return in_txn ? end_savepoint(st) : finish_write(st); };
  OrderedKeys old_keys;
  int st = lock_record(position, old_keys_of, &old_keys, in_txn);
  if (st != kStatusOk) return done(st);
  // Per key, the old and the new ordered key are given only when they
  // differ; both are NULL for a key the update leaves alone.
  std::string sql = "WITH u AS (UPDATE " + rec_table(id_) + " SET data = $1 WHERE pos = $2)";
  std::vector<PgParam> params{PgParam::of_bytes(record), PgParam::of_int8(position)};
  for (size_t k = 0; k < spec_.keys.size(); ++k) {
    const std::optional<std::string>* before = k < old_keys.size() ? &old_keys[k] : nullptr;
    const std::optional<std::string>* after = k < keys.size() ? &keys[k] : nullptr;
    bool had = before && before->has_value();
    bool has = after && after->has_value();
    bool same = had == has && (!had || **before == **after);
    params.push_back(!same && had ? PgParam::of_bytes(**before) : PgParam::null());
    params.push_back(!same && has ? PgParam::of_bytes(**after) : PgParam::null());
    std::string o = param(static_cast<int>(3 + 2 * k)), n = param(static_cast<int>(4 + 2 * k));
    std::string t = key_table(id_, k);
    sql += ", d" + std::to_string(k) + " AS (DELETE FROM " + t + " WHERE k = " + o + " AND pos = $2)";
    sql += ", i" + std::to_string(k) + " AS (INSERT INTO " + t + " (k, pos) SELECT " + n + ", $2 WHERE " + n +
           " IS NOT NULL)";
  }
  sql += " SELECT 1";
  st = conn_->exec("update", sql, params);
  return done(st);
}

int PgFile::remove(uint32_t position, const KeysOfRecord& old_keys_of) {
  const bool in_txn = in_txn_ || txn_lost_;
  if (in_txn) {
    if (int st = begin_savepoint(); st != kStatusOk) return st;
  }
  auto done = [&](int st) {
    return in_txn ? end_savepoint(st) : batch_.enabled() ? batch_written(st) : finish_write(st);
  };
  OrderedKeys old_keys;
  int st = lock_record(position, old_keys_of, &old_keys, in_txn || batch_.enabled());
  if (st != kStatusOk) return done(st);
  std::string sql = "WITH d AS (DELETE FROM " + rec_table(id_) + " WHERE pos = $1)";
  std::vector<PgParam> params{PgParam::of_int8(position)};
  for (size_t k = 0; k < spec_.keys.size(); ++k) {
    bool had = k < old_keys.size() && old_keys[k].has_value();
    params.push_back(had ? PgParam::of_bytes(*old_keys[k]) : PgParam::null());
    sql += ", d" + std::to_string(k) + " AS (DELETE FROM " + key_table(id_, k) + " WHERE k = " +
           param(static_cast<int>(k) + 2) + " AND pos = $1)";
  }
  sql += " SELECT 1";
  st = conn_->exec("delete", sql, params);
  return done(st);
}

int PgFile::begin_transaction() {
  if (in_txn_ || txn_lost_) return kStatusTransactionActive;
  end_scan();
  if (int st = flush_batch(); st != kStatusOk) return st;
  int st = conn_->exec_simple("BEGIN");
  if (st == kStatusOk) in_txn_ = true;
  return st;
}

// Ends the caller's transaction, making its writes or dropping them.  A
// transaction lost to a failure is gone already: End learns so (2), Abort
// has nothing left to do.
int PgFile::close_transaction(bool make) {
  if (txn_lost_) {
    txn_lost_ = false;
    return make ? kStatusIoError : kStatusOk;
  }
  if (!in_txn_) return kStatusNoTransaction;
  end_scan();
  in_txn_ = false;
  if (!make) {
    conn_->rollback();
    return kStatusOk;
  }
  int st = conn_->exec_simple("COMMIT");
  if (st != kStatusOk) conn_->rollback();
  return st == kStatusDuplicateKey ? kStatusIoError : st;
}

int PgFile::begin_savepoint() {
  if (txn_lost_) return kStatusIoError;
  end_scan();
  int st = conn_->exec_simple("SAVEPOINT zt_write");
  if (st != kStatusOk) lose_transaction();
  return st;
}

// Keeps the write (`st` 0) or takes it back; the transaction goes on.
int PgFile::end_savepoint(int st) {
  if (!in_txn_) return st;
  int undo = conn_->exec_simple(st == kStatusOk ? "RELEASE SAVEPOINT zt_write" : "ROLLBACK TO SAVEPOINT zt_write");
  if (undo != kStatusOk) lose_transaction();
  return st;
}

void PgFile::lose_transaction() {
  if (!in_txn_) return;
  conn_->rollback();
  in_txn_ = false;
  txn_lost_ = true;
}

int PgFile::count(uint32_t* records) {
  end_scan();
  PgResult r;
  int st = conn_->exec("count", "SELECT count(*) FROM " + rec_table(id_), {}, &r);
  if (st != kStatusOk) return st;
  if (r.rows() != 1) return kStatusIoError;
  *records = static_cast<uint32_t>(r.int8(0, 0));
  return kStatusOk;
}

// ---------------------------------------------------------------------------

class PgEngine : public StorageEngine {
 public:
  [[nodiscard]] int create(const std::string& path, const FileSpec& spec, bool replace) override;
  [[nodiscard]] int open(const std::string& path, bool exclusive, int wait_ms, bool batch_inserts,
                         std::unique_ptr<StoredFile>* file) override;
  [[nodiscard]] int drop(const std::string& path) override;
  [[nodiscard]] int exists(const std::string& path, bool* exists) override;
  [[nodiscard]] int rename(const std::string& from, const std::string& to) override;
  [[nodiscard]] int try_guard(const std::string& path, std::unique_ptr<FileGuard>* guard,
                              GuardFailure* why) override {
    return try_server_guard(path, guard, why);
  }
  // Every write here is a round trip to the server: a run keeps its own
  // files on its machine.
  bool keeps_run_files() const override { return false; }
};

// A failure while creating: the server's own statuses stand, the rest is
// the Create I/O error.
int create_status(int st) {
  switch (st) {
    case kStatusServerUnreachable:
    case kStatusLoginRefused:
    case kStatusAccessDenied:
    case kStatusFileExists:
    case kStatusFileInUse: return st;
    case kStatusDuplicateKey: return kStatusFileInUse;  // another client created it at the same moment
    default: return kStatusCreateIoError;
  }
}

int PgEngine::create(const std::string& given, const FileSpec& spec, bool replace) {
  const std::string path = absolute_path(given);
  int st = with_admin([&](PgConnection& c) -> int {
    int st = c.exec_simple("BEGIN");
    int old_id = 0;
    std::string old_spec;
    if (st == kStatusOk) st = find_for_update(c, path, &old_id, &old_spec);
    if (st == kStatusOk && old_id != 0) st = replace ? drop_file(c, old_id, old_spec) : kStatusFileExists;
    PgResult r;
    std::string blob = serialize_file_spec(spec, 0);
    if (st == kStatusOk)
      st = c.exec("list",
                  "INSERT INTO zt_files (path, format, spec) VALUES ($1, '" + std::string(kFormatName) +
                      "', $2) RETURNING id",
                  {PgParam::of_bytes(path), PgParam::of_bytes(blob)}, &r);
    if (st == kStatusOk && r.rows() != 1) st = kStatusIoError;
    if (st == kStatusOk) st = c.exec_simple(create_tables_sql(r.int4(0, 0), spec).c_str());
    if (st == kStatusOk) st = c.exec_simple("COMMIT");
    if (st != kStatusOk) c.rollback();
    return st;
  });
  return st == kStatusOk ? st : create_status(st);
}

int PgEngine::drop(const std::string& given) {
  const std::string path = absolute_path(given);
  return with_admin([&](PgConnection& c) -> int {
    int st = c.exec_simple("BEGIN");
    int id = 0;
    std::string spec;
    if (st == kStatusOk) st = find_for_update(c, path, &id, &spec);
    if (st == kStatusOk) st = id == 0 ? kStatusFileNotFound : drop_file(c, id, spec);
    if (st == kStatusOk) st = c.exec_simple("COMMIT");
    if (st != kStatusOk) c.rollback();
    return st;
  });
}

int PgEngine::rename(const std::string& given_from, const std::string& given_to) {
  const std::string from = absolute_path(given_from), to = absolute_path(given_to);
  return with_admin([&](PgConnection& c) -> int {
    PgResult r;
    int st = c.exec("rename", "UPDATE zt_files SET path = $2 WHERE path = $1 RETURNING id",
                    {PgParam::of_bytes(from), PgParam::of_bytes(to)}, &r);
    if (st == kStatusDuplicateKey) return static_cast<int>(kStatusFileExists);  // the path is taken
    if (st == kStatusOk && r.rows() == 0) st = kStatusFileNotFound;
    return st;
  });
}

int PgEngine::exists(const std::string& given, bool* exists) {
  const std::string path = absolute_path(given);
  return with_admin([&](PgConnection& c) -> int {
    PgResult r;
    int st = c.exec("exists", "SELECT 1 FROM zt_files WHERE path = $1", {PgParam::of_bytes(path)}, &r);
    if (st == kStatusOk) *exists = r.rows() != 0;
    return st;
  });
}

// Takes the open lock of file `id` on `c`, trying for up to `wait_ms`.
[[nodiscard]] int lock_open(PgConnection& c, int id, bool exclusive, int wait_ms) {
  std::string fn = exclusive ? "pg_try_advisory_lock" : "pg_try_advisory_lock_shared";
  std::string sql = "SELECT " + fn + "(" + std::to_string(kOpenLockClass) + ", $1::integer)";
  long long deadline = now_ms() + wait_ms;
  for (;;) {
    PgResult r;
    int st = c.exec(exclusive ? "open_x" : "open_s", sql, {PgParam::of_int8(id)}, &r);
    if (st != kStatusOk) return st;
    if (r.rows() == 1 && r.boolean(0, 0)) return kStatusOk;
    if (now_ms() >= deadline) return kStatusFileInUse;
    usleep(20000);
  }
}

int PgEngine::open(const std::string& given, bool exclusive, int wait_ms, bool batch_inserts,
                   std::unique_ptr<StoredFile>* file) {
  const std::string path = absolute_path(given);
  auto c = std::make_unique<PgConnection>();
  int st = connect_to_server(c.get());
  if (st != kStatusOk) return st;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    PgResult found;
    st = c->exec("find", "SELECT id FROM zt_files WHERE path = $1", {PgParam::of_bytes(path)}, &found);
    if (st != kStatusOk) return st;
    if (found.rows() == 0) return kStatusFileNotFound;
    int id = found.int4(0, 0);
    st = lock_open(*c, id, exclusive, wait_ms);
    if (st != kStatusOk) return st;
    // Read again under the lock: a Create that replaced the file between
    // the look-up and the lock left another id under the path.
    PgResult meta;
    st = c->exec("meta",
                 "SELECT format = '" + std::string(kFormatName) +
                     "', spec FROM zt_files WHERE id = $1::integer AND path = $2",
                 {PgParam::of_int8(id), PgParam::of_bytes(path)}, &meta);
    if (st != kStatusOk) return st;
    if (meta.rows() == 0) {
      c->close();  // drops the lock taken on the old id
      st = connect_to_server(c.get());
      if (st != kStatusOk) return st;
      continue;
    }
    if (!meta.boolean(0, 0)) return kStatusNotRecordManagerFile;
    FileSpec spec;
    std::string_view blob = meta.bytes(0, 1);
    if (parse_file_spec(reinterpret_cast<const uint8_t*>(blob.data()), blob.size(), &spec) != kStatusOk)
      return kStatusIoError;
    *file = std::make_unique<PgFile>(std::move(c), id, std::move(spec), batch_inserts);
    return kStatusOk;
  }
  return kStatusFileInUse;
}

}  // namespace

StorageEngine* postgres_engine() {
  static PgEngine engine;
  return &engine;
}

}  // namespace zt
