#include "platform/recmgr/pg/pg_file.h"

#include <algorithm>

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/pg/pg_catalog.h"
#include "platform/recmgr/pg/pg_copy_format.h"

namespace zt {

namespace {

// Rows read ahead are handed out while the scan goes on in order, for at
// most kSnapshotMaxMs; then the file reads afresh and sees other writers' work.
constexpr int kReadAheadMax = 512;
// A scan that goes on past its rows reads at least this many more.
constexpr int kContinuationMin = 8;

// A hint reads at most this many rows per key, as many as most scans from
// the keys of the hint before used (at most kPrefetchCounted of them).
constexpr int kPrefetchMax = 64;
constexpr size_t kPrefetchCounted = 256;

// Writes this process began on the server, on any file: entries a hint
// read before the last of them are not handed out, so that the process
// sees its own writes whichever file it made them through.
unsigned long long g_server_writes = 0;

// A file's hints that go on the shared session before it moves to a
// connection of its own (pg_file.h).
constexpr int kHintsOnSharedSession = 16;

// Fewer records than this go in one by one: COPY's own statements would
// cost as much.
constexpr size_t kCopyMinRecords = 8;

}  // namespace

PgFile::~PgFile() {
  // Close reports a failed commit through finish(); a file dropped without
  // Close (the process ending) can only try.  The caller's transaction is
  // never committed here.
  if (in_txn_) conn_->rollback();
  (void)flush_batch();
  own_.reset();
  session_->unlock(open_lock_key(id_), exclusive_);
}

// A transaction on the shared session would take in the statements of
// every other file on it until it ends.
int PgFile::work_alone() {
  if (own_) return kStatusOk;
  auto c = std::make_unique<PgConnection>();
  int st = c->connect(session_->conninfo(), kWriterWaitMs);
  if (st != kStatusOk) return st;
  own_ = std::move(c);
  conn_ = own_.get();
  // What is on its way comes from the connection it was sent on; a scan's
  // rows asked for ahead are asked again on the new one.
  look_ahead_.move_to(conn_);
  rows_ahead_.ticket = 0;
  return kStatusOk;
}

// A run's first hints go on the shared session: a short run spares the
// connections.  A file that goes on hinting moves to a connection of its
// own, where the server reads its hints beside other files' hints instead
// of one after another.
void PgFile::hint_where() {
  if (own_ || hints_sent_ > kHintsOnSharedSession) return;
  if (++hints_sent_ <= kHintsOnSharedSession) return;
  // Tried once: a connection refused leaves the hints on the shared session.
  (void)work_alone();
}

std::string PgFile::seek_sql(int key, SeekMode mode) const {
  bool fwd = is_forward(mode);
  std::string sql;
  if (key == kPhysicalOrder) {
    sql = "SELECT NULL::bytea, pos, data FROM " + pg_rec_table(id_);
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
  sql = "SELECT x.k, x.pos, r.data FROM " + pg_key_table(id_, static_cast<size_t>(key)) + " AS x JOIN " +
        pg_rec_table(id_) + " AS r ON r.pos = x.pos";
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

int PgFile::query(int key, SeekMode mode, std::string_view ordered_key, uint32_t position, int limit,
                  bool fixed_limit) {
  // A fresh position reads through a statement of its own for its limit:
  // with the limit fixed in its text the server plans it as the short index
  // probe it is, where a limit given as a parameter is planned for many
  // rows.
  std::string name = "seek_" + std::to_string(key + 1) + "_" + std::to_string(static_cast<int>(mode));
  std::string sql = seek_sql(key, mode);
  if (fixed_limit) {
    // Built by appending (g++ 12 warns falsely about "x" + string in an
    // optimised build).
    const std::string n = std::to_string(limit);
    name += '_';
    name += n;
    std::string fixed = "LIMIT ";
    fixed += n;
    sql.replace(sql.rfind("LIMIT $3"), std::string::npos, fixed);
  }
  std::vector<PgParam> params{key == kPhysicalOrder ? PgParam::null() : PgParam::of_bytes(ordered_key),
                              PgParam::of_int8(position), PgParam::of_int8(limit)};
  int st = conn_->exec(name, sql, params, &rows_);
  if (st != kStatusOk) {
    end_scan();
    return st;
  }
  scan_rows_ = &rows_;
  next_row_ = 0;
  end_row_ = rows_.rows();
  rows_complete_ = rows_.rows() < limit;
  scan_active_ = true;
  scan_key_ = key;
  scan_forward_ = is_forward(mode);
  scan_started_ = now_ms();
  return kStatusOk;
}

size_t PgFile::uses_index(int key, SeekMode mode) { return static_cast<size_t>(key + 1) * kSeekModes + static_cast<size_t>(mode); }

void PgFile::remember_scan_use() {
  if (counted_key_ < kPhysicalOrder) return;
  const size_t k = static_cast<size_t>(counted_key_ + 1);
  RecentUses& recent = fresh_used_[uses_index(counted_key_, counted_mode_)];
  recent.used[recent.next] = scan_used_;
  recent.next = (recent.next + 1) % RecentUses::kKept;
  if (recent.kept < RecentUses::kKept) ++recent.kept;
  if (hint_used_[k].size() < kPrefetchCounted) hint_used_[k].push_back(scan_used_);
  counted_key_ = kPhysicalOrder - 1;
}

int PgFile::fresh_limit(int key, SeekMode mode) const {
  const RecentUses& recent = fresh_used_[uses_index(key, mode)];
  int used = 1;
  for (int i = 0; i < recent.kept; ++i) used = std::max(used, recent.used[i]);
  // Steps of a power of two and one and a half times one (1, 2, 3, 4, 6,
  // 8, 12, ...): each limit is a statement of its own, and a step reads at
  // most half again what the longest recent scan used.
  int limit = 1;
  while (limit < used && limit < kReadAheadMax) {
    const bool power_of_two = (limit & (limit - 1)) == 0;
    limit = !power_of_two ? limit / 3 * 4 : limit >= 2 ? limit + limit / 2 : 2;
  }
  return std::min(limit, kReadAheadMax);
}

int PgFile::continuation_limit(int more_used) const {
  // A scan longer than the recent ones: read on as many rows as it used
  // so far, so that what it has read doubles with each statement and at
  // most as many rows as it used are left unused.
  return std::clamp(scan_used_ + more_used, kContinuationMin, kReadAheadMax);
}

int PgFile::hand_out(FoundEntry* found) {
  if (next_row_ >= end_row_) {
    end_scan();
    return kStatusEndOfFile;
  }
  const PgResult& rows = *scan_rows_;
  int row = next_row_++;
  ++scan_used_;
  int64_t pos = rows.int8(row, 1);
  if (pos <= 0 || pos > 0xFFFFFFFFLL) return kStatusIoError;
  found->position = static_cast<uint32_t>(pos);
  found->ordered_key = scan_key_ == kPhysicalOrder ? std::string_view() : rows.bytes(row, 0);
  found->record = rows.bytes(row, 2);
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
    if (next_row_ < end_row_) return hand_out(found);
    if (rows_complete_) {
      end_scan();
      return kStatusEndOfFile;
    }
    // The rows read ahead are used up: read the next, more of them.
    int st = take_rows_ahead(key, mode);
    if (st < 0) {
      next_limit_ = continuation_limit();
      std::string last = scan_last_key_;
      st = query(key, mode, last, scan_last_pos_, next_limit_, /*fixed_limit=*/false);
    }
    if (st != kStatusOk) return st;
    if (++continuations_ >= kContinuationsBeforeAhead) send_rows_ahead(key, mode);
    return hand_out(found);
  }
  rows_ahead_.ticket = 0;  // a fresh position: what was asked for ahead is not wanted
  continuations_ = 0;
  // A fresh position reads as many rows as the recent scans from a fresh
  // position on this key in this mode used: one for a Get Equal on its
  // own, a few for the transactions of one account, a group's period for
  // a scan by date; a scan that goes on past them reads ahead more.
  remember_scan_use();
  counted_mode_ = mode;
  if (mode == SeekMode::kAtOrAfter) {
    if (int st = seek_prefetched(key, ordered_key, found); st >= 0) return st;
  }
  next_limit_ = fresh_limit(key, mode);
  int st = query(key, mode, ordered_key, position, next_limit_, /*fixed_limit=*/true);
  if (st != kStatusOk) return st;
  scan_used_ = 0;
  counted_key_ = key;
  return hand_out(found);
}

void PgFile::send_rows_ahead(int key, SeekMode mode) {
  rows_ahead_.ticket = 0;
  if (rows_complete_ || end_row_ == 0 || !may_hint()) return;
  look_ahead_.collect();  // the connection keeps one answer on its way at a time
  const int last = end_row_ - 1;
  RowsAhead& a = rows_ahead_;
  a.key = key;
  a.mode = mode;
  a.after_key.assign(key == kPhysicalOrder ? std::string_view() : rows_.bytes(last, 0));
  const int64_t pos = rows_.int8(last, 1);
  if (pos <= 0 || pos > 0xFFFFFFFFLL) return;
  a.after_pos = static_cast<uint32_t>(pos);
  a.limit = continuation_limit(end_row_ - next_row_);
  a.sent = now_ms();
  a.writes = g_server_writes;
  std::vector<PgParam> params{key == kPhysicalOrder ? PgParam::null() : PgParam::of_bytes(a.after_key),
                              PgParam::of_int8(a.after_pos), PgParam::of_int8(a.limit)};
  const std::string name = "seek_" + std::to_string(key + 1) + "_" + std::to_string(static_cast<int>(mode));
  if (conn_->send(name, seek_sql(key, mode), params, &a.ticket) != kStatusOk) a.ticket = 0;
}

int PgFile::take_rows_ahead(int key, SeekMode mode) {
  RowsAhead& a = rows_ahead_;
  if (a.ticket == 0) return -1;
  const uint64_t ticket = a.ticket;
  a.ticket = 0;
  // Only the rows right after those handed out, read while a scan's rows
  // would still serve and before this process wrote anything since.
  if (a.key != key || a.mode != mode || a.after_pos != scan_last_pos_ ||
      (key != kPhysicalOrder && a.after_key != scan_last_key_) || now_ms() - a.sent >= kSnapshotMaxMs ||
      a.writes != g_server_writes)
    return -1;
  if (conn_->collect(ticket, &rows_) != kStatusOk) return -1;  // asked again, as without it
  scan_rows_ = &rows_;
  next_row_ = 0;
  end_row_ = rows_.rows();
  rows_complete_ = rows_.rows() < a.limit;
  scan_active_ = true;
  scan_key_ = key;
  scan_forward_ = is_forward(mode);
  scan_started_ = a.sent;
  next_limit_ = a.limit;
  return kStatusOk;
}

int PgFile::prefetch_limit(int key) const {
  // Enough for seven scans in eight of those since the last hint: a
  // longer one goes on with a read of its own, where reading as much for
  // every key would fetch rows that are mostly not used.
  std::vector<int> uses = hint_used_[static_cast<size_t>(key + 1)];
  if (uses.empty()) {
    if (int last = hint_limit_[static_cast<size_t>(key + 1)]; last > 0) return last;
    return is_unique(static_cast<size_t>(key)) ? 1 : 8;
  }
  const auto at = uses.begin() + static_cast<std::ptrdiff_t>(uses.size() * 7 / 8);
  std::nth_element(uses.begin(), at, uses.end());
  const int used = *at;
  int limit = 1;
  while (limit < used && limit < kPrefetchMax) limit *= 2;
  return limit;
}

int PgFile::prefetch(int key, const std::vector<std::string>& ordered_keys) {
  if (key < 0 || key >= static_cast<int>(spec_.keys.size())) return kStatusInvalidKeyNumber;
  end_scan();
  remember_scan_use();
  if (!may_hint()) return kStatusOk;
  hint_where();
  const int limit = prefetch_limit(key);
  hint_used_[static_cast<size_t>(key + 1)].clear();
  hint_limit_[static_cast<size_t>(key + 1)] = limit;
  return look_ahead_.send_keys(id_, key, is_unique(static_cast<size_t>(key)), limit, ordered_keys, g_server_writes);
}

int PgFile::seek_prefetched(int key, std::string_view ordered_key, FoundEntry* found) {
  end_scan();
  PgLookAhead::Span span;
  if (!look_ahead_.find_keys(key, ordered_key, g_server_writes, &span)) return -1;
  remember_scan_use();
  scan_used_ = 0;
  counted_key_ = key;
  if (span.count == 0) return kStatusEndOfFile;  // nothing at or after the key up to the end of the file
  scan_rows_ = span.rows;
  next_row_ = span.first;
  end_row_ = span.first + span.count;
  rows_complete_ = span.complete;
  scan_active_ = true;
  scan_key_ = key;
  scan_forward_ = true;
  scan_started_ = span.taken;
  next_limit_ = span.count;
  return hand_out(found);
}

void PgFile::note_write() { ++g_server_writes; }

int PgFile::prefetch_positions(const std::vector<uint32_t>& positions) {
  end_scan();
  if (!may_hint()) return kStatusOk;
  hint_where();
  return look_ahead_.send_positions(id_, positions, g_server_writes);
}

int PgFile::read(uint32_t position, FoundEntry* found) {
  end_scan();
  std::string_view hinted;
  if (int st = look_ahead_.find_position(position, g_server_writes, &hinted); st >= 0) {
    if (st != kStatusOk) return st;
    found->position = position;
    found->ordered_key = {};
    found->record = hinted;
    return kStatusOk;
  }
  int st = conn_->exec("read", "SELECT data FROM " + pg_rec_table(id_) + " WHERE pos = $1", {PgParam::of_int8(position)},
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
  note_write();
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
      guard += (guard.empty() ? " WHERE " : " AND ") + std::string("NOT EXISTS (SELECT 1 FROM ") + pg_key_table(id_, k) +
               " WHERE k = " + pg_param(p) + ")";
    sql += ", k" + std::to_string(k) + " AS (INSERT INTO " + pg_key_table(id_, k) + " (k, pos) SELECT " + pg_param(p) +
           ", pos FROM r WHERE " + pg_param(p) + " IS NOT NULL)";
  }
  sql = "WITH r AS (INSERT INTO " + pg_rec_table(id_) + " (data) SELECT $1" + guard + " RETURNING pos)" + sql +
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

int PgFile::insert_many(const std::vector<std::string_view>& records, const std::vector<OrderedKeys>& keys,
                        size_t* inserted) {
  *inserted = 0;
  note_write();
  if (!in_txn_ || txn_lost_ || records.size() < kCopyMinRecords)
    return StoredFile::insert_many(records, keys, inserted);
  end_scan();
  int st = conn_->exec_simple("SAVEPOINT zt_copy");
  if (st != kStatusOk) {
    lose_transaction();
    return st;
  }
  st = copy_rows(records, keys);
  if (st == kStatusOk) {
    st = conn_->exec_simple("RELEASE SAVEPOINT zt_copy");
    if (st != kStatusOk) lose_transaction();
    else *inserted = records.size();
    return st;
  }
  if (conn_->exec_simple("ROLLBACK TO SAVEPOINT zt_copy") != kStatusOk ||
      conn_->exec_simple("RELEASE SAVEPOINT zt_copy") != kStatusOk) {
    lose_transaction();
    return st == kStatusOk ? kStatusIoError : st;
  }
  if (st == kStatusServerUnreachable) return st;
  return StoredFile::insert_many(records, keys, inserted);
}

// Inside a savepoint: reserves a position for each record, then copies the
// records and, per key, their key rows.
int PgFile::copy_rows(const std::vector<std::string_view>& records, const std::vector<OrderedKeys>& keys) {
  PgResult r;
  int st = conn_->exec("reserve",
                       "SELECT nextval(pg_get_serial_sequence('" + pg_rec_table(id_) +
                           "', 'pos')) FROM generate_series(1, $1)",
                       {PgParam::of_int8(static_cast<int64_t>(records.size()))}, &r);
  if (st != kStatusOk) return st;
  if (r.rows() != static_cast<int>(records.size())) return kStatusIoError;
  std::vector<int64_t> positions(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    positions[i] = r.int8(static_cast<int>(i), 0);
    if (positions[i] <= 0 || positions[i] > 0xFFFFFFFFLL) return kStatusIoError;  // positions are 32 bits
  }
  std::string rows = copy_header();
  for (size_t i = 0; i < records.size(); ++i) {
    put_field_count(&rows, 2);
    put_bigint(&rows, positions[i]);
    put_bytes(&rows, records[i]);
  }
  put_trailer(&rows);
  st = conn_->copy_in("COPY " + pg_rec_table(id_) + " (pos, data) FROM STDIN (FORMAT binary)", rows);
  for (size_t k = 0; st == kStatusOk && k < spec_.keys.size(); ++k) {
    rows = copy_header();
    bool any = false;
    for (size_t i = 0; i < records.size(); ++i) {
      if (k >= keys[i].size() || !keys[i][k].has_value()) continue;
      put_field_count(&rows, 2);
      put_bytes(&rows, *keys[i][k]);
      put_bigint(&rows, positions[i]);
      any = true;
    }
    put_trailer(&rows);
    if (any) st = conn_->copy_in("COPY " + pg_key_table(id_, k) + " (k, pos) FROM STDIN (FORMAT binary)", rows);
  }
  return st;
}

// Opens the batch of an accelerated file, unless one is open (or the
// caller's transaction holds the writes).
int PgFile::open_batch() {
  if (!batch_.enabled() || batch_.open() || in_txn_) return kStatusOk;
  int st = work_alone();
  if (st == kStatusOk) st = conn_->exec_simple("BEGIN");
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
  st = conn_->exec("lock", "SELECT data FROM " + pg_rec_table(id_) + " WHERE pos = $1 FOR UPDATE",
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
  note_write();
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
  std::string sql = "WITH u AS (UPDATE " + pg_rec_table(id_) + " SET data = $1 WHERE pos = $2)";
  std::vector<PgParam> params{PgParam::of_bytes(record), PgParam::of_int8(position)};
  for (size_t k = 0; k < spec_.keys.size(); ++k) {
    const std::optional<std::string>* before = k < old_keys.size() ? &old_keys[k] : nullptr;
    const std::optional<std::string>* after = k < keys.size() ? &keys[k] : nullptr;
    bool had = before && before->has_value();
    bool has = after && after->has_value();
    bool same = had == has && (!had || **before == **after);
    params.push_back(!same && had ? PgParam::of_bytes(**before) : PgParam::null());
    params.push_back(!same && has ? PgParam::of_bytes(**after) : PgParam::null());
    std::string o = pg_param(static_cast<int>(3 + 2 * k)), n = pg_param(static_cast<int>(4 + 2 * k));
    std::string t = pg_key_table(id_, k);
    sql += ", d" + std::to_string(k) + " AS (DELETE FROM " + t + " WHERE k = " + o + " AND pos = $2)";
    sql += ", i" + std::to_string(k) + " AS (INSERT INTO " + t + " (k, pos) SELECT " + n + ", $2 WHERE " + n +
           " IS NOT NULL)";
  }
  sql += " SELECT 1";
  st = conn_->exec("update", sql, params);
  return done(st);
}

int PgFile::remove(uint32_t position, const KeysOfRecord& old_keys_of) {
  note_write();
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
  std::string sql = "WITH d AS (DELETE FROM " + pg_rec_table(id_) + " WHERE pos = $1)";
  std::vector<PgParam> params{PgParam::of_int8(position)};
  for (size_t k = 0; k < spec_.keys.size(); ++k) {
    bool had = k < old_keys.size() && old_keys[k].has_value();
    params.push_back(had ? PgParam::of_bytes(*old_keys[k]) : PgParam::null());
    sql += ", d" + std::to_string(k) + " AS (DELETE FROM " + pg_key_table(id_, k) + " WHERE k = " +
           pg_param(static_cast<int>(k) + 2) + " AND pos = $1)";
  }
  sql += " SELECT 1";
  st = conn_->exec("delete", sql, params);
  return done(st);
}

int PgFile::begin_transaction() {
  if (in_txn_ || txn_lost_) return kStatusTransactionActive;
  note_write();
  end_scan();
  if (int st = flush_batch(); st != kStatusOk) return st;
  int st = work_alone();
  if (st == kStatusOk) st = conn_->exec_simple("BEGIN");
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
  int st = conn_->exec("count", "SELECT count(*) FROM " + pg_rec_table(id_), {}, &r);
  if (st != kStatusOk) return st;
  if (r.rows() != 1) return kStatusIoError;
  *records = static_cast<uint32_t>(r.int8(0, 0));
  return kStatusOk;
}

}  // namespace zt
