// The record manager on the database server beside plain libpq on the same
// schema in the same database: a records table and a table per key, keys
// as the record manager orders them.  The file is the case header file
// (937-byte records, 13 keys).  Each figure is operations per second for
// the record manager and for plain libpq, and ours / plain (target: at
// least 0.5):
//   insert each   every Insert one committed statement
//   scan key 1    Get First + Get Next through the whole file by key 1
//                 (plain: one query streaming the same rows in key order)
//   equal key 0   random Get Equal by key 0 (plain: one query each)
//
// The server is the one ZT_TEST_PGSERVER names (make bench starts a
// throwaway one); without it the benchmark says so and ends.
// Usage: bench_server_recmgr [records]
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/record_images.h"
#include "platform/recmgr/btrv.h"
#include "platform/recmgr/data_file.h"
#include "platform/recmgr/file_spec.h"
#include "platform/recmgr/key_codec.h"
#include "platform/recmgr/recmgr_testutil.h"

namespace {

using Clock = std::chrono::steady_clock;

// A steady clock never steps back, so a change of the system time during a run cannot distort an
// interval.
double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Only the first 3000 records are inserted under the clock; with the default 30000 the other 27000
// are loaded untimed, to fill the file for the scan and the equal reads.
constexpr int kInsertEach = 3000;
constexpr int kEquals = 5000;

std::vector<std::string> make_records(int n) {
  static const char* kNames[] = {"SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "MILLER", "DAVIS", "GARCIA"};
  static const char* kGroups[] = {"TRADITIONAL", "CREMATION", "GRAVESIDE", "MEMORIAL", "SHIPPING", "VETERAN"};
  // The seed is fixed, so a given build makes the same records on every run and its figures can be
  // compared.
  std::mt19937 rng(42);
  std::vector<std::string> recs;
  recs.reserve(n);
  for (int i = 0; i < n; ++i) {
    zt::CaseSpec c;
    c.record_type = rng() % 3 == 0 ? 'P' : 'A';
    // The index at the end makes each name distinct, as in "SMITH, K17", though surname and
    // initial repeat often.
    c.name = std::string(kNames[rng() % 8]) + ", " + static_cast<char>('A' + rng() % 26) + std::to_string(i);
    c.account = std::to_string(100000 + i * 7);
    c.location = static_cast<int16_t>(1 + rng() % 5);
    c.group = kGroups[rng() % 6];
    // Day in the low byte, month in the next, year from bit 16 up: 15 March 2001 is 0x07D1030F.
    // Days stop at 28 so that each one exists in every month.
    c.case_date = static_cast<zt::PackedDate>((1 + rng() % 28) | ((1 + rng() % 12) << 8) | ((1995 + rng() % 30) << 16));
    if (c.record_type == 'P') c.contract_date = c.case_date;
    c.director = "JRB";
    recs.push_back(zt::case_header_record(c));
  }
  return recs;
}

// The ordered keys of a record, as the record manager files them.
std::vector<std::optional<std::string>> ordered_keys(const zt::FileSpec& spec, const std::string& rec) {
  std::vector<std::optional<std::string>> keys;
  const uint8_t* r = reinterpret_cast<const uint8_t*>(rec.data());
  for (const zt::KeyDef& key : spec.keys) {
    // Two forms of a key are in play: extract_key gives the bytes as the record stores them, which
    // the null test and encode_key both take, and encode_key gives the form whose byte order is
    // the key order.
    std::string stored = zt::extract_key(spec, key, r);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(stored.data());
    // A null key still takes its place as an empty entry, so that keys[k] stays the entry for key
    // number k; Plain::insert relies on this.
    if (zt::is_null_key(key, s)) keys.emplace_back();
    else keys.emplace_back(zt::encode_key(spec, key, s));
  }
  return keys;
}

// Plain libpq on tables of the same shape.
class Plain {
 public:
  // Builds empty tables and prepares the statements, so that neither falls into a timed loop. Ends
  // the program if the connection or a prepare fails.
  Plain(const std::string& conninfo, const zt::FileSpec& spec) : spec_(spec) {
    conn_ = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) fail("connect");
    // Silences the notices that DROP TABLE IF EXISTS gives for a table that is not there.
    exec("SET client_min_messages = warning");
    std::string sql = "DROP TABLE IF EXISTS plain_rec; CREATE TABLE plain_rec (pos bigint GENERATED ALWAYS AS "
                      "IDENTITY PRIMARY KEY, data bytea NOT NULL);";
    std::string ins_keys, guard;
    for (size_t k = 0; k < spec.keys.size(); ++k) {
      // $1 is the record, so key k is parameter k + 2: key 0 is $2 and key 12 is $14.
      std::string t = "plain_key_" + std::to_string(k), p = "$" + std::to_string(k + 2);
      sql += "DROP TABLE IF EXISTS " + t + "; CREATE TABLE " + t +
             (spec.keys[k].duplicates ? " (k bytea NOT NULL, pos bigint NOT NULL, PRIMARY KEY (k, pos));"
                                      : " (k bytea PRIMARY KEY, pos bigint NOT NULL);");
      // Each key adds a step such as k0 AS (INSERT INTO plain_key_0 SELECT $2, pos FROM r WHERE $2
      // IS NOT NULL). The record and its keys thus go in with one statement, one round trip and
      // one commit. PostgreSQL runs these inserts to the end even though the final SELECT reads
      // only r.
      ins_keys += ", k" + std::to_string(k) + " AS (INSERT INTO " + t + " SELECT " + p + ", pos FROM r WHERE " + p +
                  " IS NOT NULL)";
    }
    exec(sql.c_str());
    std::vector<Oid> types(spec.keys.size() + 1, 17);
    prepare("ins", "WITH r AS (INSERT INTO plain_rec (data) VALUES ($1) RETURNING pos)" + ins_keys +
                       " SELECT pos FROM r",
            types);
    prepare("equal",
            "SELECT x.k, x.pos, r.data FROM plain_key_0 x JOIN plain_rec r ON r.pos = x.pos WHERE x.k = $1 LIMIT 1",
            {17});
  }
  // The tables are dropped while the connection is still open, so PQfinish comes last. spec_ is
  // kept to tell how many key tables there are.
  ~Plain() {
    exec("DROP TABLE IF EXISTS plain_rec");
    for (size_t k = 0; k < spec_.keys.size(); ++k) exec(("DROP TABLE IF EXISTS plain_key_" + std::to_string(k)).c_str());
    PQfinish(conn_);
  }

  // keys must be in key number order with one entry per key, as ordered_keys returns them, to line
  // up with $2 onward.
  void insert(const std::string& rec, const std::vector<std::optional<std::string>>& keys) {
    std::vector<const char*> values{rec.data()};
    std::vector<int> lengths{static_cast<int>(rec.size())};
    for (const auto& k : keys) {
      // A null pointer is sent as SQL NULL, so the WHERE of that key's step yields no row and the
      // key table gets none.
      values.push_back(k ? k->data() : nullptr);
      lengths.push_back(k ? static_cast<int>(k->size()) : 0);
    }
    // Binary format sends the bytes as they are, zero bytes included; the lengths, not a
    // terminator, mark where each value ends.
    std::vector<int> formats(values.size(), 1);
    check(PQexecPrepared(conn_, "ins", static_cast<int>(values.size()), values.data(), lengths.data(),
                         formats.data(), 1),
          PGRES_TUPLES_OK, "insert");
  }
  size_t scan_key1() {
    // PQexecParams returns once the whole result is in client memory, so the time covers the
    // transfer of each record. Ordering by pos after k settles the order of duplicates.
    PGresult* r = PQexecParams(conn_,
                               "SELECT x.k, x.pos, r.data FROM plain_key_1 x JOIN plain_rec r ON r.pos = x.pos "
                               "ORDER BY x.k, x.pos",
                               0, nullptr, nullptr, nullptr, nullptr, 1);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) fail("scan");
    size_t bytes = 0;
    for (int i = 0; i < PQntuples(r); ++i) bytes += static_cast<size_t>(PQgetlength(r, i, 2));
    int n = PQntuples(r);
    PQclear(r);
    return bytes > 0 ? static_cast<size_t>(n) : 0;
  }
  // Takes the encoded key, not the stored one. A failed query and a missing key both give false.
  bool equal(const std::string& key) {
    const char* v[] = {key.data()};
    int len[] = {static_cast<int>(key.size())}, fmt[] = {1};
    PGresult* r = PQexecPrepared(conn_, "equal", 1, v, len, fmt, 1);
    bool found = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    PQclear(r);
    return found;
  }

 private:
  [[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "plain libpq %s: %s", what, PQerrorMessage(conn_));
    std::exit(1);
  }
  // Takes over r and clears it, so the caller must not use it afterwards.
  void check(PGresult* r, ExecStatusType want, const char* what) {
    if (PQresultStatus(r) != want) fail(what);
    PQclear(r);
  }
  void exec(const char* sql) { PQclear(PQexec(conn_, sql)); }
  void prepare(const char* name, const std::string& sql, const std::vector<Oid>& types) {
    check(PQprepare(conn_, name, sql.c_str(), static_cast<int>(types.size()), types.data()), PGRES_COMMAND_OK,
          "prepare");
  }

  PGconn* conn_;
  zt::FileSpec spec_;
};

// One open file of ours.
struct Ours {
  // The position block carries the open file's state from one call to the next, so every call for
  // this file must pass the same one.
  uint8_t pos[zt::kPosBlockSize] = {};
  std::vector<char> data = std::vector<char>(4096);
  char key[zt::kKeyBufferSize + 1] = {};
  // len is this call's own copy: a length written back by BTRV is dropped and the next call starts
  // from 4096 again. For Get Equal the caller fills key beforehand.
  int call(int op, int key_num, uint16_t len = 4096) { return zt::BTRV(op, pos, data.data(), &len, key, key_num); }
  int open(const std::string& path, int mode) {
    // BTRV takes the name through a pointer to writable characters, hence the copy. Open passes
    // its mode where other calls pass the key number.
    std::string p = path;
    return zt::BTRV(zt::kOpOpen, pos, nullptr, nullptr, p.data(), mode);
  }
  // rec must fit in the 4096 bytes of data; its own size is passed as the record length.
  int insert(const std::string& rec) {
    std::memcpy(data.data(), rec.data(), rec.size());
    return call(zt::kOpInsert, 0, static_cast<uint16_t>(rec.size()));
  }
  int close() { return zt::BTRV(zt::kOpClose, pos, nullptr, nullptr, nullptr, 0); }
};

// An ordinary function, not an assert, so the calls written inside its argument run in every
// build.
void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "bench_server_recmgr: %s failed\n", what);
  std::exit(1);
}

void report(const char* what, double ours, double plain) {
  std::printf("%-12s ours %9.0f/s  plain libpq %9.0f/s  ratio %.2f (target at least 0.5)\n", what, ours, plain,
              ours / plain);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string conninfo = zt::test_server_conninfo();
  // No server counts as a skip, not a failure, so the exit status is 0.
  if (conninfo.empty()) {
    std::printf("no database server (ZT_TEST_PGSERVER): skipped\n");
    return 0;
  }
  setenv("ZTSERVER", conninfo.c_str(), 1);
  const int n = argc > 1 ? std::atoi(argv[1]) : 30000;
  const std::vector<std::string> recs = make_records(n);
  const std::string spec_bytes = zt::case_header_file_spec();
  zt::FileSpec spec;
  require(zt::parse_file_spec(reinterpret_cast<const uint8_t*>(spec_bytes.data()), spec_bytes.size(), &spec) == 0,
          "spec");
  // Keys are encoded ahead of the clock, so the plain side is timed on its database work alone,
  // while ours derives its keys within each Insert.
  std::vector<std::vector<std::optional<std::string>>> keys;
  for (const std::string& r : recs) keys.push_back(ordered_keys(spec, r));

  const std::string path = "/bench/server_recmgr/zt1";
  require(zt::create_file(path, spec_bytes) == 0, "create");
  Ours f;
  Plain plain(conninfo, spec);

  // Insert each, in turns of 100 records on each side so that both meet
  // the same disk; then the rest in accelerated mode (not measured).
  require(f.open(path, zt::kModeNormal) == 0, "open");
  double ours_time = 0, plain_time = 0;
  for (int from = 0; from < kInsertEach && from < n; from += 100) {
    // The last turn is cut short where needed: with 250 records the turns are 0-99, 100-199 and
    // 200-249.
    const int to = std::min({from + 100, kInsertEach, n});
    auto t0 = Clock::now();
    for (int i = from; i < to; ++i) require(f.insert(recs[i]) == 0, "insert");
    ours_time += seconds_since(t0);
    t0 = Clock::now();
    for (int i = from; i < to; ++i) plain.insert(recs[i], keys[i]);
    plain_time += seconds_since(t0);
  }
  const double ours_insert = kInsertEach / ours_time, plain_insert = kInsertEach / plain_time;
  require(f.close() == 0, "close");
  require(f.open(path, zt::kModeAccelerated) == 0, "open");
  for (int i = kInsertEach; i < n; ++i) require(f.insert(recs[i]) == 0, "insert");
  require(f.close() == 0, "close");
  // The plain tables get the same remaining records, so both sides hold all n before the scan.
  for (int i = kInsertEach; i < n; ++i) plain.insert(recs[i], keys[i]);

  // Scan by key 1, best of three on each side.
  Clock::time_point t0;
  double ours_scan = 0, plain_scan = 0;
  require(f.open(path, zt::kModeReadOnly) == 0, "open");
  for (int round = 0; round < 3; ++round) {
    t0 = Clock::now();
    int count = 0;
    // Get First sets the position and each Get Next moves on from it, under the same key number.
    // Any nonzero status ends the loop, the end of the file as well as an error; the count check
    // below tells a full pass from one cut short.
    for (int st = f.call(zt::kOpGetFirst, 1); st == 0; st = f.call(zt::kOpGetNext, 1)) ++count;
    require(count == n, "scan");
    ours_scan = std::max(ours_scan, n / seconds_since(t0));
    t0 = Clock::now();
    require(plain.scan_key1() == static_cast<size_t>(n), "plain scan");
    plain_scan = std::max(plain_scan, n / seconds_since(t0));
  }

  // Random Get Equal by key 0.
  std::mt19937 rng(7);
  // The picks are drawn before timing and shared, so both sides look up the same records in the
  // same order; a record may be picked more than once.
  std::vector<int> picks(kEquals);
  for (int& p : picks) p = static_cast<int>(rng() % static_cast<unsigned>(n));
  ours_time = plain_time = 0;
  for (size_t from = 0; from < picks.size(); from += 500) {
    const size_t to = std::min(from + 500, picks.size());
    t0 = Clock::now();
    for (size_t i = from; i < to; ++i) {
      const std::string& rec = recs[picks[i]];
      // Ours is given the stored form of the key, while the plain side below gets the encoded form
      // its table holds.
      std::string stored = zt::extract_key(spec, spec.keys[0], reinterpret_cast<const uint8_t*>(rec.data()));
      std::memcpy(f.key, stored.data(), stored.size());
      require(f.call(zt::kOpGetEqual, 0) == 0, "equal");
    }
    ours_time += seconds_since(t0);
    t0 = Clock::now();
    for (size_t i = from; i < to; ++i) require(plain.equal(*keys[picks[i]][0]), "plain equal");
    plain_time += seconds_since(t0);
  }
  const double ours_equal = kEquals / ours_time, plain_equal = kEquals / plain_time;
  require(f.close() == 0, "close");
  (void)zt::remove_data_file(path);

  std::printf("case header file on the database server, %d records of 937 bytes, 13 keys\n", n);
  report("insert each", ours_insert, plain_insert);
  report("scan key 1", ours_scan, plain_scan);
  report("equal key 0", ours_equal, plain_equal);
  return 0;
}
