// The record manager operations: the caller's position blocks, the current
// record of each open file, key forms and statuses.  The records themselves
// are kept by the storage engine (storage.h).
#include "platform/recmgr/btrv.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/recmgr/engine_choice.h"
#include "platform/recmgr/file_spec.h"
#include "platform/recmgr/key_codec.h"

namespace zt {

namespace {

// How long a plain Open waits for an exclusive holder to let go.
constexpr int kOpenWaitMs = 2000;
// Marks a position block that refers to an open file ("ZTRM").
constexpr uint32_t kBlockMagic = 0x4D52545A;

// One open file.  The current record is the one the last call positioned
// on; after a Delete it is the deleted record's place, and Get Next and Get
// Previous go on from there.
struct Handle {
  std::unique_ptr<StoredFile> file;
  const FileSpec* spec = nullptr;  // the file's, for as long as it is open
  uint32_t generation = 0;
  pid_t owner = 0;
  bool read_only = false;
  bool has_current = false;
  bool current_deleted = false;
  int current_key = kPhysicalOrder;  // key of the last positioning call
  uint32_t current_pos = 0;
  std::string current_ordered;       // its ordered key in current_key
  // Room kept from one call to the next: the key a Get looks for, and the
  // ordered keys of the record an Insert or Update writes.
  std::string wanted;
  OrderedKeys keys;
};

struct Manager {
  std::mutex mu;
  bool active = false;
  bool exit_hook = false;
  uint32_t next_generation = 1;
  std::vector<std::unique_ptr<Handle>> slots;
};

Manager& manager() {
  static auto* m = new Manager;  // never destroyed: the exit hook uses it
  return *m;
}

// This process's id, asked of the kernel once and again only after a fork
// (the child forgets it), instead of on every call.
pid_t g_pid = 0;

void forget_pid() { g_pid = 0; }

pid_t current_pid() {
  static const bool registered = pthread_atfork(nullptr, nullptr, &forget_pid) == 0;
  if (g_pid == 0 || !registered) g_pid = getpid();
  return g_pid;
}

// The position block holds the slot, the slot's generation and the owning
// process, never an address: a stale or zeroed block finds nothing.
struct BlockRef {
  uint32_t magic, slot, generation, pid;
};

void write_block(void* pos_blk, const BlockRef& ref) {
  std::memset(pos_blk, 0, kPosBlockSize);
  std::memcpy(pos_blk, &ref, sizeof ref);
}

Handle* find_handle(Manager& m, const void* pos_blk, uint32_t* slot_out = nullptr) {
  if (pos_blk == nullptr) return nullptr;
  BlockRef ref;
  std::memcpy(&ref, pos_blk, sizeof ref);
  if (ref.magic != kBlockMagic || ref.slot >= m.slots.size()) return nullptr;
  Handle* h = m.slots[ref.slot].get();
  if (h == nullptr || h->generation != ref.generation || h->owner != current_pid() ||
      static_cast<pid_t>(ref.pid) != h->owner)
    return nullptr;
  if (slot_out) *slot_out = ref.slot;
  return h;
}

// Forgets every handle: closes those of this process; those inherited from
// a parent process are dropped unclosed, since closing them here would
// release the parent's locks.
void drop_all(Manager& m) {
  pid_t me = current_pid();
  for (auto& h : m.slots) {
    if (h && h->owner != me) (void)h->file.release();
    h.reset();
  }
  m.slots.clear();
}

void close_all_at_exit() {
  Manager& m = manager();
  std::lock_guard<std::mutex> g(m.mu);
  drop_all(m);
}

// The path in the key buffer: 11 when missing, empty or over the limit.
[[nodiscard]] int path_of(const void* key_buf, std::string* path) {
  if (key_buf == nullptr) return kStatusInvalidFileName;
  const char* p = static_cast<const char*>(key_buf);
  const void* end = std::memchr(p, '\0', kMaxPathLength + 1);
  if (end == nullptr) return kStatusInvalidFileName;
  size_t n = static_cast<const char*>(end) - p;
  if (n == 0) return kStatusInvalidFileName;
  path->assign(p, n);
  return kStatusOk;
}

// Fills `*keys` with the ordered keys of `record`, one per key of the file;
// the strings already in it keep their room.
void fill_ordered_keys(const FileSpec& spec, std::string_view record, OrderedKeys* keys) {
  const uint8_t* rec = reinterpret_cast<const uint8_t*>(record.data());
  keys->resize(spec.keys.size());
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    const KeyDef& key = spec.keys[k];
    std::optional<std::string>& out = (*keys)[k];
    if (is_null_record_key(key, rec)) {
      out.reset();
      continue;
    }
    if (!out) out.emplace();
    encode_record_key(spec, key, rec, &*out);
  }
}

bool valid_key(const Handle& h, int key_num) {
  return key_num >= 0 && key_num < static_cast<int>(h.spec->keys.size());
}

// A record read back must hold at least the record length, or the key
// segments would lie outside it.
bool well_formed(const Handle& h, std::string_view record) { return record.size() >= h.spec->record_length; }

void put_key(const Handle& h, int key_num, std::string_view record, void* key_buf) {
  if (key_buf == nullptr || !valid_key(h, key_num)) return;
  (void)extract_key_into(h.spec->keys[key_num], reinterpret_cast<const uint8_t*>(record.data()),
                         static_cast<uint8_t*>(key_buf));
}

// The entry found becomes current; its ordered key is copied into the
// handle's own, whose room is kept from one call to the next.
void make_current(Handle& h, int key_num, uint32_t pos, std::string_view ordered) {
  h.has_current = true;
  h.current_deleted = false;
  h.current_key = key_num;
  h.current_pos = pos;
  h.current_ordered.assign(ordered);
}

// The same for a record positioned on by key `key_num` (a valid key): its
// ordered key is taken from the record.
void make_record_current(Handle& h, int key_num, uint32_t pos, std::string_view record) {
  h.has_current = true;
  h.current_deleted = false;
  h.current_key = key_num;
  h.current_pos = pos;
  encode_record_key(*h.spec, h.spec->keys[key_num], reinterpret_cast<const uint8_t*>(record.data()),
                    &h.current_ordered);
}

// Hands a found record to the caller: record into the data buffer (unless
// key only), its key into the key buffer.
[[nodiscard]] int deliver(Handle& h, int key_num, const FoundEntry& e, bool key_only, void* data_buf, uint16_t* data_len,
            void* key_buf) {
  if (!well_formed(h, e.record)) return kStatusIoError;
  if (!key_only) {
    if (data_buf == nullptr || data_len == nullptr || *data_len < e.record.size()) return kStatusDataBufferTooShort;
    std::memcpy(data_buf, e.record.data(), e.record.size());
    *data_len = static_cast<uint16_t>(e.record.size());
  }
  put_key(h, key_num, e.record, key_buf);
  return kStatusOk;
}

[[nodiscard]] int op_open(Manager& m, void* pos_blk, void* key_buf, int mode, bool no_wait) {
  m.active = true;
  std::string path;
  int st = path_of(key_buf, &path);
  if (st != kStatusOk) return st;
  if (pos_blk == nullptr) return kStatusFileNotOpen;
  if (mode != kModeNormal && mode != kModeAccelerated && mode != kModeReadOnly && mode != -3 &&
      mode != kModeExclusive)
    return kStatusInvalidOperation;
  uint32_t old_slot;
  if (find_handle(m, pos_blk, &old_slot)) m.slots[old_slot].reset();  // the block is being reused

  auto h = std::make_unique<Handle>();
  // Accelerated mode, used for a sort file just created, lets consecutive
  // inserts share a transaction; every other mode commits each one.
  st = engine_for(path)->open(path, mode == kModeExclusive, no_wait ? 0 : kOpenWaitMs, mode == kModeAccelerated,
                            &h->file);
  if (st != kStatusOk) return st;
  h->spec = &h->file->spec();
  h->generation = m.next_generation++;
  h->owner = current_pid();
  h->read_only = mode == kModeReadOnly || h->file->read_only();
  size_t slot = 0;
  while (slot < m.slots.size() && m.slots[slot]) ++slot;
  if (slot == m.slots.size()) m.slots.emplace_back();
  BlockRef ref{kBlockMagic, static_cast<uint32_t>(slot), h->generation, static_cast<uint32_t>(h->owner)};
  m.slots[slot] = std::move(h);
  write_block(pos_blk, ref);
  if (!m.exit_hook) {
    m.exit_hook = true;
    std::atexit(close_all_at_exit);
  }
  return kStatusOk;
}

[[nodiscard]] int op_create(Manager& m, void* data_buf, uint16_t* data_len, void* key_buf, int key_num) {
  m.active = true;
  std::string path;
  int st = path_of(key_buf, &path);
  if (st != kStatusOk) return st;
  FileSpec spec;
  st = parse_file_spec(static_cast<const uint8_t*>(data_buf), data_len ? *data_len : 0, &spec);
  if (st != kStatusOk) return st;
  return engine_for(path)->create(path, spec, key_num != -1);
}

[[nodiscard]] int op_stat(Handle& h, void* data_buf, uint16_t* data_len) {
  uint32_t count = 0;
  int st = h.file->count(&count);
  if (st != kStatusOk) return st;
  std::string out = serialize_file_spec(*h.spec, count);
  if (data_buf == nullptr || data_len == nullptr || *data_len < out.size()) return kStatusDataBufferTooShort;
  std::memcpy(data_buf, out.data(), out.size());
  *data_len = static_cast<uint16_t>(out.size());
  return kStatusOk;
}

[[nodiscard]] int op_get(Handle& h, int op, bool key_only, void* data_buf, uint16_t* data_len, void* key_buf, int key_num) {
  const FileSpec& spec = *h.spec;
  FoundEntry e;
  int st;
  if (op == kOpGetNext || op == kOpGetPrevious) {
    if (!h.has_current) return kStatusInvalidPositioning;
    if (h.current_key == kPhysicalOrder) {
      // After a Step operation: continue along the key asked for.
      if (!valid_key(h, key_num)) return kStatusInvalidKeyNumber;
      FoundEntry cur;
      st = h.file->read(h.current_pos, &cur);
      if (st != kStatusOk) return st == kStatusInvalidRecordAddress ? kStatusInvalidPositioning : st;
      if (!well_formed(h, cur.record)) return kStatusIoError;
      encode_record_key(spec, spec.keys[key_num], reinterpret_cast<const uint8_t*>(cur.record.data()),
                        &h.current_ordered);
      h.current_key = key_num;
    }
    key_num = h.current_key;
    st = h.file->seek(key_num, op == kOpGetNext ? SeekMode::kAfterEntry : SeekMode::kBeforeEntry, h.current_ordered,
                      h.current_pos, &e);
  } else {
    if (!valid_key(h, key_num)) return kStatusInvalidKeyNumber;
    const KeyDef& key = spec.keys[key_num];
    std::string& wanted = h.wanted;
    wanted.clear();
    if (op != kOpGetFirst && op != kOpGetLast) {
      if (key_buf == nullptr) return kStatusInvalidKeyLength;
      encode_key_into(spec, key, static_cast<const uint8_t*>(key_buf), &wanted);
    }
    SeekMode mode = SeekMode::kFirst;
    switch (op) {
      case kOpGetEqual:
      case kOpGetGreaterOrEqual: mode = SeekMode::kAtOrAfter; break;
      case kOpGetGreater: mode = SeekMode::kAfter; break;
      case kOpGetLess: mode = SeekMode::kBefore; break;
      case kOpGetLessOrEqual: mode = SeekMode::kAtOrBefore; break;
      case kOpGetLast: mode = SeekMode::kLast; break;
      default: break;
    }
    st = h.file->seek(key_num, mode, wanted, 0, &e);
    if (op == kOpGetEqual) {
      if (st == kStatusEndOfFile || (st == kStatusOk && e.ordered_key != wanted)) return kStatusKeyNotFound;
    }
  }
  if (st != kStatusOk) return st;
  // A record that cannot be handed over (22) does not become current, so
  // that the call repeated with a larger buffer returns that same record.
  st = deliver(h, key_num, e, key_only, data_buf, data_len, key_buf);
  if (st != kStatusOk) return st;
  make_current(h, key_num, e.position, e.ordered_key);
  return kStatusOk;
}

[[nodiscard]] int op_step(Handle& h, int op, void* data_buf, uint16_t* data_len) {
  FoundEntry e;
  int st;
  if (op == kOpStepFirst) {
    st = h.file->seek(kPhysicalOrder, SeekMode::kFirst, {}, 0, &e);
  } else {
    if (!h.has_current) return kStatusInvalidPositioning;
    st = h.file->seek(kPhysicalOrder, SeekMode::kAfterEntry, {}, h.current_pos, &e);
  }
  if (st != kStatusOk) return st;
  st = deliver(h, kPhysicalOrder, e, false, data_buf, data_len, nullptr);
  if (st != kStatusOk) return st;
  make_current(h, kPhysicalOrder, e.position, {});
  return kStatusOk;
}

[[nodiscard]] int op_get_position(Handle& h, void* data_buf, uint16_t* data_len) {
  if (!h.has_current || h.current_deleted) return kStatusInvalidPositioning;
  if (data_buf == nullptr || data_len == nullptr || *data_len < 4) return kStatusDataBufferTooShort;
  uint8_t* out = static_cast<uint8_t*>(data_buf);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(h.current_pos >> (8 * i));
  *data_len = 4;
  return kStatusOk;
}

[[nodiscard]] int op_get_direct(Handle& h, void* data_buf, uint16_t* data_len, void* key_buf, int key_num) {
  if (!valid_key(h, key_num)) return kStatusInvalidKeyNumber;
  if (data_buf == nullptr || data_len == nullptr || *data_len < 4) return kStatusDataBufferTooShort;
  const uint8_t* in = static_cast<const uint8_t*>(data_buf);
  uint32_t pos = in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<uint32_t>(in[3]) << 24);
  if (pos == 0) return kStatusInvalidRecordAddress;
  FoundEntry e;
  int st = h.file->read(pos, &e);
  if (st != kStatusOk) return st;
  st = deliver(h, key_num, e, false, data_buf, data_len, key_buf);
  if (st != kStatusOk) return st;
  make_record_current(h, key_num, pos, e.record);
  return kStatusOk;
}

// The record the caller hands to Insert or Update: the record length, or
// all of the data given in a file of variable-length records.
[[nodiscard]] int record_of(const Handle& h, const void* data_buf, const uint16_t* data_len, std::string_view* record) {
  const FileSpec& spec = *h.spec;
  if (data_buf == nullptr || data_len == nullptr || *data_len < spec.record_length) return kStatusDataBufferTooShort;
  size_t n = (spec.file_flags & kFileVariableLength) ? *data_len : spec.record_length;
  *record = std::string_view(static_cast<const char*>(data_buf), n);
  return kStatusOk;
}

[[nodiscard]] int op_insert(Handle& h, const void* data_buf, const uint16_t* data_len, void* key_buf, int key_num) {
  if (h.read_only) return kStatusAccessDenied;
  bool keyed = !h.spec->keys.empty();
  if (keyed && !valid_key(h, key_num)) return kStatusInvalidKeyNumber;
  std::string_view record;
  int st = record_of(h, data_buf, data_len, &record);
  if (st != kStatusOk) return st;
  fill_ordered_keys(*h.spec, record, &h.keys);
  uint32_t pos = 0;
  st = h.file->insert(record, h.keys, &pos);
  if (st != kStatusOk) return st;
  if (keyed) {
    make_record_current(h, key_num, pos, record);
    put_key(h, key_num, record, key_buf);
  } else {
    make_current(h, kPhysicalOrder, pos, {});
  }
  return kStatusOk;
}

// Computes the ordered keys of a record as stored, for the engine to call
// inside its write.
KeysOfRecord stored_keys_of(const Handle& h) {
  return [&h](std::string_view record, OrderedKeys* keys) {
    if (!well_formed(h, record)) return false;
    fill_ordered_keys(*h.spec, record, keys);
    return true;
  };
}

// A current record that another opener removed meanwhile is no position.
[[nodiscard]] int write_status(int st) { return st == kStatusInvalidRecordAddress ? kStatusInvalidPositioning : st; }

[[nodiscard]] int op_update(Handle& h, const void* data_buf, const uint16_t* data_len, void* key_buf, int key_num) {
  if (h.read_only) return kStatusAccessDenied;
  std::string_view record;
  int st = record_of(h, data_buf, data_len, &record);
  if (st != kStatusOk) return st;
  if (!h.has_current || h.current_deleted) return kStatusInvalidPositioning;
  fill_ordered_keys(*h.spec, record, &h.keys);
  st = write_status(h.file->update(h.current_pos, stored_keys_of(h), record, h.keys));
  if (st != kStatusOk) return st;
  if (h.current_key != kPhysicalOrder)
    encode_record_key(*h.spec, h.spec->keys[h.current_key], reinterpret_cast<const uint8_t*>(record.data()),
                      &h.current_ordered);
  put_key(h, key_num, record, key_buf);
  return kStatusOk;
}

[[nodiscard]] int op_delete(Handle& h) {
  if (h.read_only) return kStatusAccessDenied;
  if (!h.has_current || h.current_deleted) return kStatusInvalidPositioning;
  int st = write_status(h.file->remove(h.current_pos, stored_keys_of(h)));
  if (st != kStatusOk) return st;
  h.current_deleted = true;  // Get Next / Previous go on from its place
  return kStatusOk;
}

}  // namespace

int BTRV(int op, void* pos_blk, void* data_buf, uint16_t* data_len, void* key_buf, int key_num) {
  Manager& m = manager();
  std::lock_guard<std::mutex> g(m.mu);

  bool no_wait = false;
  if (op >= kOpNoWaitBias) {
    op -= kOpNoWaitBias;
    no_wait = true;
  }
  bool key_only = false;
  if (op >= kOpGetEqual + kOpKeyOnlyBias && op <= kOpGetLast + kOpKeyOnlyBias) {
    op -= kOpKeyOnlyBias;
    key_only = true;
  }

  switch (op) {
    case kOpOpen: return op_open(m, pos_blk, key_buf, key_num, no_wait);
    case kOpCreate: return op_create(m, data_buf, data_len, key_buf, key_num);
    case kOpReset:
      drop_all(m);
      m.active = false;
      return kStatusOk;
    default: break;
  }
  if (!m.active) return kStatusInactive;
  uint32_t slot = 0;
  Handle* h = find_handle(m, pos_blk, &slot);
  if (h == nullptr) return kStatusFileNotOpen;

  switch (op) {
    case kOpClose: {
      // The file is closed even when its last inserts cannot be kept; the
      // caller learns of that loss from the status.
      int st = h->file->finish();
      m.slots[slot].reset();
      std::memset(pos_blk, 0, kPosBlockSize);
      return st;
    }
    case kOpInsert: return op_insert(*h, data_buf, data_len, key_buf, key_num);
    case kOpUpdate: return op_update(*h, data_buf, data_len, key_buf, key_num);
    case kOpDelete: return op_delete(*h);
    case kOpGetEqual:
    case kOpGetNext:
    case kOpGetPrevious:
    case kOpGetGreater:
    case kOpGetGreaterOrEqual:
    case kOpGetLess:
    case kOpGetLessOrEqual:
    case kOpGetFirst:
    case kOpGetLast: return op_get(*h, op, key_only, data_buf, data_len, key_buf, key_num);
    case kOpStat: return op_stat(*h, data_buf, data_len);
    case kOpGetPosition: return op_get_position(*h, data_buf, data_len);
    case kOpGetDirect: return op_get_direct(*h, data_buf, data_len, key_buf, key_num);
    case kOpStepFirst:
    case kOpStepNext: return op_step(*h, op, data_buf, data_len);
    // A transaction covers the one file of the position block.
    case kOpBeginTransaction: return h->read_only ? kStatusAccessDenied : h->file->begin_transaction();
    case kOpEndTransaction: return h->file->end_transaction();
    case kOpAbortTransaction: return h->file->abort_transaction();
    default: return kStatusInvalidOperation;
  }
}

int btrv_insert_many(void* pos_blk, const std::vector<std::string>& records, size_t* inserted) {
  *inserted = 0;
  Manager& m = manager();
  std::lock_guard<std::mutex> g(m.mu);
  if (!m.active) return kStatusInactive;
  Handle* h = find_handle(m, pos_blk);
  if (h == nullptr) return kStatusFileNotOpen;
  if (h->read_only) return kStatusAccessDenied;
  h->has_current = false;
  // What an Insert checks of each record comes first: the records before
  // the first one it would refuse go in, as one Insert after another.
  std::vector<std::string_view> views;
  std::vector<OrderedKeys> keys;
  int refused = kStatusOk;
  for (const std::string& r : records) {
    std::string_view record;
    uint16_t len = static_cast<uint16_t>(std::min<size_t>(r.size(), 0xFFFF));
    refused = r.size() > 0xFFFF ? static_cast<int>(kStatusInvalidRecordLength) : record_of(*h, r.data(), &len, &record);
    if (refused != kStatusOk) break;
    views.push_back(record);
    fill_ordered_keys(*h->spec, record, &keys.emplace_back());
  }
  int st = h->file->insert_many(views, keys, inserted);
  return st != kStatusOk ? st : refused;
}

std::unique_lock<std::mutex> hold_record_manager() { return std::unique_lock<std::mutex>(manager().mu); }

int btrv_prefetch(void* pos_blk, int key_num, const std::vector<std::string>& key_values) {
  Manager& m = manager();
  std::lock_guard<std::mutex> g(m.mu);
  if (!m.active) return kStatusInactive;
  Handle* h = find_handle(m, pos_blk);
  if (h == nullptr) return kStatusFileNotOpen;
  if (!valid_key(*h, key_num)) return kStatusInvalidKeyNumber;
  const FileSpec& spec = *h->spec;
  const KeyDef& key = spec.keys[static_cast<size_t>(key_num)];
  std::vector<std::string> wanted;
  wanted.reserve(key_values.size());
  for (const std::string& v : key_values) {
    if (v.size() < key.length) return kStatusInvalidKeyLength;
    wanted.push_back(encode_key(spec, key, reinterpret_cast<const uint8_t*>(v.data())));
  }
  return h->file->prefetch(key_num, wanted);
}

int btrv_prefetch_positions(void* pos_blk, const std::vector<uint32_t>& positions) {
  Manager& m = manager();
  std::lock_guard<std::mutex> g(m.mu);
  if (!m.active) return kStatusInactive;
  Handle* h = find_handle(m, pos_blk);
  if (h == nullptr) return kStatusFileNotOpen;
  return h->file->prefetch_positions(positions);
}

}  // namespace zt
