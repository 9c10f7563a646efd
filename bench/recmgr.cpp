// Record manager throughput beside the same work done with SQLite directly.
//
// The file is the case header file (937-byte records, 13 keys), 200,000
// records.  Each figure is records per second for the record manager and
// for plain SQLite on an equivalent schema (a record table and one index
// table per key, the keys in the record manager's order, write-ahead log),
// and ours / plain:
//   insert each   the first tenth, opened in mode 0: every Insert one
//                 committed transaction (plain SQLite: the same)
//   insert batch  the rest, opened in accelerated mode (plain SQLite:
//                 transactions committed at the bounds an accelerated
//                 file's batch is committed at)
//   scan key 1    Get First + Get Next through the whole file by key 1
//   equal key 0   random Get Equal by key 0
// The inserts go in turns, a share of the records on one side and then on
// the other; the reads run in rounds (7 unless told), the two sides taking
// turns at going first, each figure a side's median.  Each ratio is given
// by the clock and by this process's processor time.
// Plain SQLite runs with the record manager's own settings, so that the
// ratio is the record manager's overhead: no connection mutex and no
// memory statistics, the database read through a memory map, the same
// log and checkpoint settings, and for the batch the log written without
// waiting for the disk, as an accelerated file is.
//
// Usage: bench_recmgr [records [rounds]]
#include <sqlite3.h>

#include <algorithm>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/engine_rules.h"
#include "platform/recmgr/recmgr_testutil.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Time spent: on the clock, and on the processor (this process's own, which
// a busy machine disturbs less).
double cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}
struct Spent {
  double wall = 0, cpu = 0;
  Spent& operator+=(const Spent& o) {
    wall += o.wall;
    cpu += o.cpu;
    return *this;
  }
};
struct Mark {
  Clock::time_point wall = Clock::now();
  double cpu = cpu_seconds();
  Spent spent() const { return {seconds_since(wall), cpu_seconds() - cpu}; }
};

constexpr int kRecLen = 937;

// Case header records with keys like a firm's: surnames, 9-digit accounts,
// a few locations and groups, dates over thirty years, contracts on some.
std::vector<std::string> make_records(int n) {
  // The draws below use the literals 15 and 6 for the sizes of these two tables, so a name or
  // group added here needs the matching modulus changed.
  static const char* kNames[] = {"SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "MILLER", "DAVIS", "GARCIA",
                                 "RODRIGUEZ", "WILSON", "MARTINEZ", "ANDERSON", "TAYLOR", "THOMAS", "MOORE"};
  static const char* kGroups[] = {"TRADITIONAL", "CREMATION", "GRAVESIDE", "MEMORIAL", "SHIPPING", "VETERAN"};
  // A fixed seed gives the generator the same sequence on each run, so figures from separate runs
  // rest on comparable data.
  std::mt19937 rng(42);
  std::vector<std::string> recs;
  recs.reserve(n);
  for (int i = 0; i < n; ++i) {
    // Starting from blanks means text fields need no padding: a name or group shorter than its
    // field is already blank filled.
    std::string r(kRecLen, ' ');
    r[0] = (rng() % 3 == 0) ? 'P' : 'A';
    char name[64];
    std::snprintf(name, sizeof name, "%s, %c%c%c%c", kNames[rng() % 15], static_cast<int>('A' + rng() % 26),
                  static_cast<int>('a' + rng() % 26), static_cast<int>('a' + rng() % 26),
                  static_cast<int>('a' + rng() % 26));
    // The longest name is 15 characters (RODRIGUEZ, a comma, a blank and four letters) in a field
    // of 30. Copying strlen bytes leaves the terminator out of the record.
    std::memcpy(&r[1], name, std::strlen(name));
    char acct[16];
    // Accounts rise by 7 from 100000, so i = 3 gives 000100021. No two records share one, which is
    // what keeps keys 0 and 9 free of duplicates.
    std::snprintf(acct, sizeof acct, "%09d", i * 7 + 100000);
    std::memcpy(&r[31], acct, 9);
    // Writes day, month, then the year low byte first: 2015 is 0x07DF and is stored as DF 07.
    auto put_date = [&](int at, int day, int month, int year) {
      r[at] = static_cast<char>(day);
      r[at + 1] = static_cast<char>(month);
      r[at + 2] = static_cast<char>(year & 0xFF);
      r[at + 3] = static_cast<char>(year >> 8);
    };
    put_date(44, 1 + rng() % 28, 1 + rng() % 12, 1995 + rng() % 30);
    // About one record in three is a 'P' and gets a contract date. The others get four zero bytes,
    // the value by which Raw::insert leaves a record out of key 6.
    if (r[0] == 'P') put_date(57, 1 + rng() % 28, 1 + rng() % 12, 1990 + rng() % 30);
    else std::memset(&r[57], 0, 4);
    int16_t loc = static_cast<int16_t>(1 + rng() % 5);
    std::memcpy(&r[61], &loc, 2);
    const char* g = kGroups[rng() % 6];
    std::memcpy(&r[63], g, std::strlen(g));
    // Fills the fields of keys 2 to 5, 7, 8 and 10 to 12 with random capitals. The date at 150
    // lies inside this range, so it has to be written after the fill.
    for (int j = 79; j < 183; ++j) r[j] = static_cast<char>('A' + rng() % 26);
    put_date(150, 1 + rng() % 28, 1 + rng() % 12, 2000 + rng() % 20);
    recs.push_back(std::move(r));
  }
  return recs;
}

// Key segments of the case header file, for the plain SQLite side: each
// key made of the record's bytes in an order that sorts as the record
// manager's keys do (a location number by value, a date by year, month and
// day), into a buffer kept from one record to the next.
enum class Kind { kBytes, kInt16, kDate };
struct Seg {
  int offset, length;
  Kind kind = Kind::kBytes;
};
const std::vector<std::vector<Seg>>& key_segments() {
  constexpr Kind I = Kind::kInt16, D = Kind::kDate;
  static const std::vector<std::vector<Seg>> keys = {
      {{1, 30}, {31, 9}},       {{61, 2, I}, {63, 16}, {44, 4, D}}, {{79, 20}}, {{99, 10}}, {{109, 8}},
      {{117, 12}},              {{61, 2, I}, {63, 16}, {0, 1}, {57, 4, D}}, {{129, 6}}, {{135, 15}},
      {{31, 9}, {1, 30}},       {{150, 4, D}},                      {{154, 3}}, {{157, 25}}};
  return keys;
}
bool is_unique(size_t k) { return k == 0 || k == 9; }

const std::string& raw_key(const std::string& rec, size_t k, std::string* key) {
  key->clear();
  for (const Seg& s : key_segments()[k]) {
    const char* b = rec.data() + s.offset;
    switch (s.kind) {
      case Kind::kBytes: key->append(b, s.length); break;
      case Kind::kInt16:  // little-endian, signed
        key->push_back(static_cast<char>(b[1] ^ 0x80));
        key->push_back(b[0]);
        break;
      case Kind::kDate:  // day, month, year little-endian
        for (int i = 3; i >= 0; --i) key->push_back(b[i]);
        break;
    }
  }
  return *key;
}

// One check serves both kinds of call: exec and open return SQLITE_OK, while a step returns
// SQLITE_DONE or SQLITE_ROW. Anything else ends the program.
void check_sqlite(int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite failure in %s: %d\n", what, rc);
    std::exit(1);
  }
}

// Opens a database as the record manager opens its files: without the
// connection mutex, read through a memory map, with its busy wait.
int open_tuned(const std::string& path, int flags, sqlite3** db) {
  int rc = sqlite3_open_v2(path.c_str(), db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return rc;
  sqlite3_busy_timeout(*db, 3000);
  sqlite3_exec(*db, "PRAGMA mmap_size = 1099511627776", nullptr, nullptr, nullptr);
  return SQLITE_OK;
}

struct Raw {
  sqlite3* db = nullptr;
  sqlite3_stmt *begin = nullptr, *commit = nullptr, *ins_rec = nullptr;
  std::vector<sqlite3_stmt*> ins_key;
  std::string key_buf;
  // The batch of an accelerated file's inserts, as the record manager
  // keeps it.
  bool batch_open = false;
  int batch_count = 0;
  long long batch_started = 0;

  explicit Raw(const std::string& path) {
    check_sqlite(open_tuned(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &db), "open");
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 10000;",
                 nullptr, nullptr, nullptr);
    std::string sql = "CREATE TABLE records (id INTEGER PRIMARY KEY, data BLOB NOT NULL);";
    for (size_t k = 0; k < key_segments().size(); ++k) {
      std::string t = "key_" + std::to_string(k);
      sql += is_unique(k) ? "CREATE TABLE " + t + " (k BLOB NOT NULL PRIMARY KEY, id INTEGER NOT NULL) WITHOUT ROWID;"
                       : "CREATE TABLE " + t +
                             " (k BLOB NOT NULL, id INTEGER NOT NULL, PRIMARY KEY (k, id)) WITHOUT ROWID;";
    }
    check_sqlite(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), "schema");
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO records (data) VALUES (?1)", -1, &ins_rec, nullptr);
    for (size_t k = 0; k < key_segments().size(); ++k) {
      sqlite3_stmt* s = nullptr;
      std::string q = "INSERT INTO key_" + std::to_string(k) + " (k, id) VALUES (?1, ?2)";
      sqlite3_prepare_v2(db, q.c_str(), -1, &s, nullptr);
      ins_key.push_back(s);
    }
  }
  ~Raw() {
    for (auto* s : ins_key) sqlite3_finalize(s);
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    sqlite3_finalize(ins_rec);
    sqlite3_close(db);
  }
  static void step(sqlite3_stmt* s, const char* what) {
    check_sqlite(sqlite3_step(s), what);
    sqlite3_reset(s);
  }
  // The record's row and its key rows, in the open transaction.
  void insert(const std::string& rec) {
    sqlite3_bind_blob(ins_rec, 1, rec.data(), static_cast<int>(rec.size()), SQLITE_STATIC);
    step(ins_rec, "insert");
    sqlite3_int64 id = sqlite3_last_insert_rowid(db);
    for (size_t k = 0; k < ins_key.size(); ++k) {
      if (k == 6 && std::memcmp(rec.data() + 57, "\0\0\0\0", 4) == 0) continue;  // no contract
      const std::string& key = raw_key(rec, k, &key_buf);
      sqlite3_bind_blob(ins_key[k], 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_int64(ins_key[k], 2, id);
      step(ins_key[k], "insert key");
    }
  }
};

// Records per second on each side, by the clock and by the processor.
struct Figure {
  const char* what;
  double ours, raw, ours_cpu, raw_cpu;
};
Figure figure(const char* what, double records, const Spent& ours, const Spent& raw) {
  return {what, records / ours.wall, records / raw.wall, records / ours.cpu, records / raw.cpu};
}

// An order-sensitive digest of the records a scan met (their account
// numbers), so that both sides are seen to read the same rows in the same
// order.
struct Scanned {
  Spent spent;
  uint64_t digest = 0;
};
void add_to_digest(uint64_t* digest, const char* record) {
  uint64_t account;
  std::memcpy(&account, record + 31, sizeof account);
  *digest = *digest * 1099511628211ULL + account;
}

// Each of wall and processor time's median over the rounds.
Spent median(std::vector<Spent> v) {
  Spent m;
  std::sort(v.begin(), v.end(), [](const Spent& a, const Spent& b) { return a.wall < b.wall; });
  m.wall = v[v.size() / 2].wall;
  std::sort(v.begin(), v.end(), [](const Spent& a, const Spent& b) { return a.cpu < b.cpu; });
  m.cpu = v[v.size() / 2].cpu;
  return m;
}

// The record manager's side.  Each phase is a function of its own, so
// that a profile splits the time by phase and side.

// The time taken to insert records [from, to).
[[gnu::noinline]] Spent ours_insert(char* pos, const std::vector<std::string>& recs, int from, int to) {
  char key[zt::kKeyBufferSize + 1] = {};
  Mark t0;
  for (int i = from; i < to; ++i) {
    uint16_t len = kRecLen;
    int st = zt::BTRV(zt::kOpInsert, pos, const_cast<char*>(recs[i].data()), &len, key, 0);
    if (st != 0) {
      std::fprintf(stderr, "insert status %d\n", st);
      std::exit(1);
    }
  }
  return t0.spent();
}

// Get First + Get Next by key 1 through the whole file.
[[gnu::noinline]] Scanned ours_scan(char* pos, int n) {
  std::string buf(kRecLen, '\0');
  char key[zt::kKeyBufferSize + 1] = {};
  Scanned s;
  Mark t0;
  int seen = 0;
  uint16_t len = kRecLen;
  for (int st = zt::BTRV(zt::kOpGetFirst, pos, buf.data(), &len, key, 1); st == 0;
       st = zt::BTRV(zt::kOpGetNext, pos, buf.data(), &len, key, 1), len = kRecLen) {
    add_to_digest(&s.digest, buf.data());
    ++seen;
  }
  s.spent = t0.spent();
  if (seen != n) std::fprintf(stderr, "scan saw %d of %d\n", seen, n);
  return s;
}

[[gnu::noinline]] Spent ours_equal(char* pos, const std::vector<std::string>& recs, const std::vector<int>& picks) {
  std::string buf(kRecLen, '\0');
  char key[zt::kKeyBufferSize + 1] = {};
  Mark t0;
  for (int i : picks) {
    std::memcpy(key, recs[i].data() + 1, 39);
    uint16_t len = kRecLen;
    if (zt::BTRV(zt::kOpGetEqual, pos, buf.data(), &len, key, 0) != 0) {
      std::fprintf(stderr, "get equal failed\n");
      std::exit(1);
    }
  }
  return t0.spent();
}

// Plain SQLite's side.

// Every record one committed transaction; the time taken.
[[gnu::noinline]] Spent raw_insert_each(Raw& raw, const std::vector<std::string>& recs, int from, int to) {
  Mark t0;
  for (int i = from; i < to; ++i) {
    Raw::step(raw.begin, "begin");
    raw.insert(recs[i]);
    Raw::step(raw.commit, "commit");
  }
  return t0.spent();
}

// The records in batches as an accelerated file keeps them: the first
// insert begins one, which is committed once it holds a number of writes
// or has reached an age; the time taken.
[[gnu::noinline]] Spent raw_insert_batch(Raw& raw, const std::vector<std::string>& recs, int from, int to) {
  Mark t0;
  for (int i = from; i < to; ++i) {
    if (!raw.batch_open) {
      Raw::step(raw.begin, "begin");
      raw.batch_open = true;
      raw.batch_count = 0;
      raw.batch_started = zt::now_ms();
    }
    raw.insert(recs[i]);
    if (++raw.batch_count >= zt::kBatchMaxWrites || zt::now_ms() - raw.batch_started >= zt::kBatchMaxMs) {
      Raw::step(raw.commit, "commit");
      raw.batch_open = false;
    }
  }
  return t0.spent();
}

// Commits the last batch and closes the database, as Close of an
// accelerated file does; the time taken.
Spent raw_end_batch(std::unique_ptr<Raw> raw) {
  Mark t0;
  if (raw->batch_open) Raw::step(raw->commit, "commit");
  raw.reset();
  return t0.spent();
}

// The same rows through the same join, in one read transaction (a scan of
// the record manager shares one too).
[[gnu::noinline]] Scanned raw_scan(sqlite3* db) {
  std::string buf(kRecLen, '\0');
  char key[zt::kKeyBufferSize + 1] = {};
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* scan = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT x.k, x.id, r.data FROM key_1 AS x CROSS JOIN records AS r ON r.id = x.id "
                     "ORDER BY x.k, x.id",
                     -1, &scan, nullptr);
  Scanned s;
  Mark t0;
  int seen = 0;
  while (sqlite3_step(scan) == SQLITE_ROW) {
    std::memcpy(buf.data(), sqlite3_column_blob(scan, 2), sqlite3_column_bytes(scan, 2));
    std::memcpy(key, sqlite3_column_blob(scan, 0), sqlite3_column_bytes(scan, 0));
    add_to_digest(&s.digest, buf.data());
    ++seen;
  }
  s.spent = t0.spent();
  sqlite3_finalize(scan);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  return s;
}

[[gnu::noinline]] Spent raw_equal(sqlite3* db, const std::vector<std::string>& recs, const std::vector<int>& picks) {
  std::string buf(kRecLen, '\0');
  char key[zt::kKeyBufferSize + 1] = {};
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* eq = nullptr;
  sqlite3_prepare_v2(db, "SELECT x.k, r.data FROM key_0 AS x CROSS JOIN records AS r ON r.id = x.id WHERE x.k = ?1",
                     -1, &eq, nullptr);
  std::string key_buf;
  Mark t0;
  for (int i : picks) {
    const std::string& k = raw_key(recs[i], 0, &key_buf);
    sqlite3_bind_blob(eq, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    if (sqlite3_step(eq) != SQLITE_ROW) {
      std::fprintf(stderr, "raw lookup failed\n");
      std::exit(1);
    }
    std::memcpy(buf.data(), sqlite3_column_blob(eq, 1), sqlite3_column_bytes(eq, 1));
    std::memcpy(key, sqlite3_column_blob(eq, 0), sqlite3_column_bytes(eq, 0));
    sqlite3_reset(eq);
  }
  Spent spent = t0.spent();
  sqlite3_finalize(eq);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  return spent;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zt;
  // As the record manager starts SQLite: no memory statistics (a
  // process-wide mutex on every allocation).
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  int n = argc > 1 ? std::atoi(argv[1]) : 200000;
  if (n < 100) n = 100;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  if (rounds < 1) rounds = 1;
  std::string dir = make_scratch_dir();
  std::vector<std::string> recs = make_records(n);
  std::vector<Figure> figures;

  // Insert: the first records one committed transaction each (modes 0,
  // -2, -4), the rest in accelerated mode (mode -1, batched), each beside
  // the same through plain SQLite.  The two sides take turns, a share of
  // the records at a time, so that both meet the same load of the machine
  // and its disk, and go first by turns (the second finds the records the
  // first read in the processor's cache).
  int durable = n / 10;
  std::string path = dir + "/zt1";
  if (create_file(path, case_header_file_spec()) != 0) {
    std::fprintf(stderr, "create failed\n");
    return 1;
  }
  char pos[kPosBlockSize] = {};
  std::string p = path;
  Spent ours_each, raw_each, ours_batch, raw_batch;
  {
    auto raw_db = std::make_unique<Raw>(dir + "/raw");
    Raw& raw = *raw_db;
    if (BTRV(kOpOpen, pos, nullptr, nullptr, p.data(), kModeNormal) != 0) return 1;
    const int each_turn = std::max(1, durable / 20);
    for (int from = 0, turn = 0; from < durable; from += each_turn, ++turn) {
      int to = std::min(durable, from + each_turn);
      if (turn % 2 == 0) {
        ours_each += ours_insert(pos, recs, from, to);
        raw_each += raw_insert_each(raw, recs, from, to);
      } else {
        raw_each += raw_insert_each(raw, recs, from, to);
        ours_each += ours_insert(pos, recs, from, to);
      }
    }
    (void)BTRV(kOpClose, pos, nullptr, nullptr, nullptr, 0);
    if (BTRV(kOpOpen, pos, nullptr, nullptr, p.data(), kModeAccelerated) != 0) return 1;
    sqlite3_exec(raw.db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);  // as an accelerated file
    const int batch_turn = std::max(1, (n - durable) / 10);
    for (int from = durable, turn = 0; from < n; from += batch_turn, ++turn) {
      int to = std::min(n, from + batch_turn);
      if (turn % 2 == 0) {
        ours_batch += ours_insert(pos, recs, from, to);
        raw_batch += raw_insert_batch(raw, recs, from, to);
      } else {
        raw_batch += raw_insert_batch(raw, recs, from, to);
        ours_batch += ours_insert(pos, recs, from, to);
      }
    }
    Mark t0;
    if (BTRV(kOpClose, pos, nullptr, nullptr, nullptr, 0) != 0) return 1;  // commits the last batch
    ours_batch += t0.spent();
    raw_batch += raw_end_batch(std::move(raw_db));
  }
  figures.push_back(figure("insert each", durable, ours_each, raw_each));
  figures.push_back(figure("insert batch", n - durable, ours_batch, raw_batch));
  if (BTRV(kOpOpen, pos, nullptr, nullptr, p.data(), kModeReadOnly) != 0) return 1;

  // The reads, in rounds that take turns at going first, so that neither
  // side always meets the caches the other left; each side's median.
  sqlite3* db = nullptr;
  if (open_tuned(dir + "/raw", SQLITE_OPEN_READONLY, &db) != SQLITE_OK) return 1;
  std::mt19937 rng(7);
  std::vector<int> picks(n / 2);
  for (int& i : picks) i = static_cast<int>(rng() % n);
  std::vector<Spent> scan_ours, scan_raw, equal_ours, equal_raw;
  bool same_order = true;
  for (int r = 0; r < rounds; ++r) {
    Scanned ours, raw;
    if (r % 2 == 0) {
      ours = ours_scan(pos, n);
      raw = raw_scan(db);
      equal_ours.push_back(ours_equal(pos, recs, picks));
      equal_raw.push_back(raw_equal(db, recs, picks));
    } else {
      raw = raw_scan(db);
      ours = ours_scan(pos, n);
      equal_raw.push_back(raw_equal(db, recs, picks));
      equal_ours.push_back(ours_equal(pos, recs, picks));
    }
    scan_ours.push_back(ours.spent);
    scan_raw.push_back(raw.spent);
    same_order = same_order && ours.digest == raw.digest;
  }
  if (!same_order) std::fprintf(stderr, "the two scans met the records in different orders\n");
  sqlite3_close(db);
  figures.push_back(figure("scan key 1", n, median(scan_ours), median(scan_raw)));
  figures.push_back(figure("equal key 0", static_cast<double>(picks.size()), median(equal_ours), median(equal_raw)));
  (void)BTRV(kOpClose, pos, nullptr, nullptr, nullptr, 0);

  std::printf("record manager, %d case header records of %d bytes, 13 keys\n", n, kRecLen);
  std::printf("%-14s %14s %14s %8s %10s\n", "", "ours rec/s", "sqlite rec/s", "ratio", "cpu ratio");
  for (const Figure& f : figures)
    std::printf("%-14s %14.0f %14.0f %8.2f %10.2f\n", f.what, f.ours, f.raw, f.ours / f.raw, f.ours_cpu / f.raw_cpu);
  std::printf("insert each: the first %d records, each committed before the call returns (mode 0);\n"
              "insert batch: the other %d in accelerated mode (mode -1) against transactions committed\n"
              "at the same bounds; scan and equal: the median of %d rounds; cpu ratio: the same by\n"
              "this process's processor time, which a busy machine disturbs less\n",
              durable, n - durable, rounds);
  std::string cmd = "rm -rf '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) return 1;
  return 0;
}
