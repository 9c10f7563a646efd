/*
 * Reads entries and records ahead of the caller in two parallel pipelines, one for key seeks and
 * one for reads by position. Each pipeline has a pending slot, filled by a send, and a slot in
 * service, which the look-ups consult first; taking an answer checks it and swaps the two. A
 * look-up that misses in service takes the pending answer only if that hint asked for the same key
 * or position, and then tries once more. Both kinds share one connection, and a nonzero ticket
 * marks an answer not yet taken.
 */
#include "platform/recmgr/pg/pg_look_ahead.h"

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/engine_rules.h"
#include "platform/recmgr/pg/pg_catalog.h"

namespace zt {

// Any change in the write count retires a hint, whichever file was written. The age limit is
// strict: a hint exactly kSnapshotMaxMs old no longer serves.
bool PgLookAhead::serves(long long taken, unsigned long long writes_then, unsigned long long writes) {
  return now_ms() - taken < kSnapshotMaxMs && writes == writes_then;
}

void PgLookAhead::collect() {
  // A failed answer has already emptied its slot, so the result can be ignored here.
  if (pending_keys_->ticket != 0) (void)take_keys();
  if (pending_positions_->ticket != 0) (void)take_positions();
}

int PgLookAhead::send_keys(int file_id, int key, bool unique, int limit, const std::vector<std::string>& ordered_keys,
                           unsigned long long writes) {
  // Must come before the pending slot is reset, or the ticket of the hint still on its way would
  // be lost with its answer.
  collect();
  KeysRead& p = *pending_keys_;
  p = KeysRead();
  if (ordered_keys.empty()) return kStatusOk;
  // The distinct keys in the order given, each as 'x' and its bytes in
  // hexadecimal (never empty), separated by commas.
  static const char kHex[] = "0123456789abcdef";
  std::string list;
  for (const std::string& k : ordered_keys) {
    auto [it, fresh] = p.spans.try_emplace(k);
    if (!fresh) continue;
    // Pointers to the elements of an unordered_map survive rehashing, so later insertions leave
    // these valid.
    p.order.push_back(&it->second);
    if (!list.empty()) list += ',';
    // The key bytes 41 0F travel as "x410f" and an empty key as "x"; the statement's substr(q.h,
    // 2) strips the mark before decoding.
    list += 'x';
    for (unsigned char c : k) {
      list += kHex[c >> 4];
      list += kHex[c & 0xF];
    }
  }
  const std::string n = std::to_string(limit);
  // Per key, the same short index probe as a fresh position's, the record
  // joined inside it, so that the server never plans the records' table
  // as a whole.
  std::string sql = "SELECT s.k, s.pos, s.data, q.i FROM unnest(string_to_array(convert_from($1, 'UTF8'), ',')) ";
  sql += "WITH ORDINALITY AS q(h, i) CROSS JOIN LATERAL (SELECT x.k, x.pos, r.data FROM ";
  sql += pg_key_table(file_id, static_cast<size_t>(key));
  sql += " AS x JOIN ";
  sql += pg_rec_table(file_id);
  sql += " AS r ON r.pos = x.pos WHERE x.k >= decode(substr(q.h, 2), 'hex') ORDER BY x.k";
  if (!unique) sql += ", x.pos";
  sql += " LIMIT ";
  sql += n;
  // Sorting by q.i first keeps the rows of one key adjacent, which take_keys needs to describe
  // them by a first row and a count.
  sql += ") AS s ORDER BY q.i, s.k";
  if (!unique) sql += ", s.pos";
  std::string name = "prefetch_" + std::to_string(key + 1);
  name += '_';
  name += n;
  // The statement's snapshot is taken after this: its age is counted
  // from no later than it was.
  p.taken = now_ms();
  p.writes = writes;
  p.key = key;
  p.limit = limit;
  int st = conn_->send(name, sql, {PgParam::of_bytes(list)}, &p.ticket);
  if (st != kStatusOk) p = KeysRead();
  return st;
}

bool PgLookAhead::take_keys() {
  KeysRead& p = *pending_keys_;
  const int st = conn_->collect(p.ticket, &p.rows);
  p.ticket = 0;
  bool ok = st == kStatusOk;
  for (int row = 0; ok && row < p.rows.rows(); ++row) {
    const int64_t i = p.rows.int8(row, 3);
    // Ordinals start at 1; one outside the keys sent discards the whole answer.
    if (i < 1 || i > static_cast<int64_t>(p.order.size())) {
      ok = false;
      break;
    }
    KeysRead::Entry* e = p.order[static_cast<size_t>(i - 1)];
    // With limit 3 and ordinals 1, 1, 1, 3, the first key gets rows 0 to 2, the second keeps count
    // 0, and the third gets row 3 alone.
    if (e->count == 0) e->first = row;
    ++e->count;
  }
  if (!ok) {
    p = KeysRead();
    return false;
  }
  // Only the pointers change hands, so the entries that `order` points to stay where they are. On
  // failure the hint in service is left as it was.
  std::swap(keys_, pending_keys_);
  *pending_keys_ = KeysRead();
  return true;
}

bool PgLookAhead::find_keys(int key, std::string_view ordered_key, unsigned long long writes, Span* out) {
  const std::string k(ordered_key);
  // In the hint in service, else in the one on its way.
  for (int attempt = 0; attempt < 2; ++attempt) {
    KeysRead& r = *keys_;
    if (auto it = r.key == key ? r.spans.find(k) : r.spans.end(); it != r.spans.end()) {
      if (serves(r.taken, r.writes, writes)) {
        out->rows = &r.rows;
        out->first = it->second.first;
        out->count = it->second.count;
        // Fewer rows than the limit means the key table ran out. With limit 3, a count of 2 is
        // complete; a count of 3 is not, even if nothing follows.
        out->complete = it->second.count < r.limit;
        out->taken = r.taken;
        return true;
      }
      // All spans of a hint share its age and write count, so one stale span retires them all.
      r = KeysRead();
    }
    const KeysRead& p = *pending_keys_;
    if (attempt > 0 || p.ticket == 0 || p.key != key || p.spans.count(k) == 0 || !take_keys()) return false;
  }
  return false;
}

int PgLookAhead::send_positions(int file_id, const std::vector<uint32_t>& positions, unsigned long long writes) {
  collect();
  PositionsRead& p = *pending_positions_;
  p = PositionsRead();
  if (positions.empty()) return kStatusOk;
  std::string list;
  for (uint32_t pos : positions) {
    // Each position starts at -1 and keeps it unless the answer brings a row; repeated positions
    // are sent once.
    if (!p.row_of.try_emplace(pos, -1).second) continue;
    if (!list.empty()) list += ',';
    list += std::to_string(pos);
  }
  p.taken = now_ms();
  p.writes = writes;
  int st = conn_->send("prefetch_pos",
                       "SELECT r.pos, r.data FROM unnest(string_to_array(convert_from($1, 'UTF8'), ',')::bigint[]) "
                       "AS q(p) CROSS JOIN LATERAL (SELECT pos, data FROM " + pg_rec_table(file_id) +
                           " WHERE pos = q.p) AS r",
                       {PgParam::of_bytes(list)}, &p.ticket);
  if (st != kStatusOk) p = PositionsRead();
  return st;
}

bool PgLookAhead::take_positions() {
  PositionsRead& p = *pending_positions_;
  const int st = conn_->collect(p.ticket, &p.rows);
  p.ticket = 0;
  bool ok = st == kStatusOk;
  for (int row = 0; ok && row < p.rows.rows(); ++row) {
    const int64_t pos = p.rows.int8(row, 0);
    // The range is checked before narrowing: 4294967301 would otherwise turn into position 5.
    auto it = pos > 0 && pos <= 0xFFFFFFFFLL ? p.row_of.find(static_cast<uint32_t>(pos)) : p.row_of.end();
    if (it == p.row_of.end()) {
      ok = false;
      break;
    }
    it->second = row;
  }
  if (!ok) {
    p = PositionsRead();
    return false;
  }
  p.live = true;
  std::swap(positions_, pending_positions_);
  *pending_positions_ = PositionsRead();
  return true;
}

int PgLookAhead::find_position(uint32_t position, unsigned long long writes, std::string_view* record) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    PositionsRead& r = *positions_;
    if (auto it = r.live ? r.row_of.find(position) : r.row_of.end(); it != r.row_of.end()) {
      if (serves(r.taken, r.writes, writes)) {
        // The hint asked for this position and got no row, which is a definite answer, unlike the
        // -1 returned when no hint can tell.
        if (it->second < 0) return kStatusInvalidRecordAddress;
        *record = r.rows.bytes(it->second, 1);
        return kStatusOk;
      }
      r = PositionsRead();
    }
    const PositionsRead& p = *pending_positions_;
    if (attempt > 0 || p.ticket == 0 || p.row_of.count(position) == 0 || !take_positions()) return -1;
  }
  return -1;
}

}  // namespace zt
