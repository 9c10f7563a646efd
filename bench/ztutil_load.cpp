// ztutil load beside one plain SQLite transaction inserting the same
// records.
//
// The records are case headers (937 bytes, the 13 keys of the package's
// case header file).  ztutil runs as its own process, as an office would
// run it, on a sequential file: once into a file that does not exist yet
// and once into an existing empty file.  Plain SQLite inserts the same
// records into the same tables (a record table and a table per key, its
// key bytes copied out of the record) in one transaction.  Printed: the
// seconds of each, plain / ztutil (at least 0.8 is the aim), and the peak
// memory of ztutil's own (heap and stack) for N and for 4 N records, which
// must not grow with the input; beside it the peak resident size, which
// also counts the pages of the data file that SQLite maps for reading.
// With a database server (ZT_TEST_PGSERVER; make bench starts one), ztutil
// loads the same file onto the server too, beside a plain COPY of the same
// rows into the same tables (a records table and a table per key, the keys
// in their ordered forms) in one transaction: plain / ztutil, at least 0.5
// is the aim.
//
// Usage: bench_ztutil_load [records]   (default 50,000)
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/measured_process.h"
#include "data/package_files.h"
#include "data/record_images.h"
#include "platform/recmgr/key_codec.h"
#include "platform/recmgr/pg/pg_copy_format.h"
#include "platform/recmgr/pg_connection.h"
#include "platform/recmgr/recmgr_testutil.h"
#include "util/dates.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Case headers with varied keys: names, accounts, locations, groups,
// dates; a contract date on a third of them.
std::string make_record(std::mt19937& rng, int i) {
  static const char* kGroups[] = {"TRADITIONAL", "CREMATION", "GRAVESIDE", "MEMORIAL", "SHIPPING", "VETERAN"};
  zt::CaseSpec c;
  c.record_type = rng() % 3 == 0 ? 'P' : 'A';
  c.name = "NAME ";
  for (int k = 0; k < 4; ++k) c.name.push_back(static_cast<char>('A' + rng() % 26));
  c.name += ' ';
  c.name += std::to_string(i);
  char account[16];
  std::snprintf(account, sizeof account, "%09d", i);
  c.account = account;
  c.case_date = zt::make_date(1 + rng() % 28, 1 + rng() % 12, 1995 + rng() % 30);
  if (c.record_type == 'P') c.contract_date = zt::make_date(1 + rng() % 28, 1 + rng() % 12, 1990 + rng() % 30);
  c.location = 1 + rng() % 5;
  c.group = kGroups[rng() % 6];
  c.director = std::string(1, static_cast<char>('A' + rng() % 26)) + static_cast<char>('A' + rng() % 26);
  return zt::case_header_record(c);
}

bool write_seq(const std::string& path, int n) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::mt19937 rng(42);
  for (int i = 0; i < n; ++i) {
    std::string r = make_record(rng, i);
    std::fprintf(f, "%zu,", r.size());
    std::fwrite(r.data(), 1, r.size(), f);
    std::fputs("\r\n", f);
  }
  return std::fclose(f) == 0;
}

using Run = zt::bench::MeasuredRun;

// ztutil with the arguments as a process of its own: time and peak memory;
// with `server`, its files on that database server.
Run run_ztutil(const std::vector<std::string>& args, const std::string& server = "") {
  std::vector<std::string> words = {ZT_BIN_DIR "/ztutil"};
  words.insert(words.end(), args.begin(), args.end());
  std::optional<std::string> on;
  if (!server.empty()) on = server;
  return zt::bench::run_measured(std::move(words), {{"ZTSERVER", on}});
}

// The same records into the same tables with SQLite alone, one transaction.
double plain_sqlite(const std::string& path, int n) {
  const zt::FileSpec& spec = zt::find_package_file("zt1")->spec;
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 10000;",
               nullptr, nullptr, nullptr);
  std::string sql = "CREATE TABLE records (id INTEGER PRIMARY KEY, data BLOB NOT NULL);";
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    std::string t = "key_" + std::to_string(k);
    sql += spec.keys[k].duplicates
               ? "CREATE TABLE " + t + " (k BLOB NOT NULL, id INTEGER NOT NULL, PRIMARY KEY (k, id)) WITHOUT ROWID;"
               : "CREATE TABLE " + t + " (k BLOB NOT NULL PRIMARY KEY, id INTEGER NOT NULL) WITHOUT ROWID;";
  }
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO records (data) VALUES (?1)", -1, &ins, nullptr);
  std::vector<sqlite3_stmt*> keys;
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    sqlite3_stmt* s = nullptr;
    std::string q = "INSERT INTO key_" + std::to_string(k) + " (k, id) VALUES (?1, ?2)";
    sqlite3_prepare_v2(db, q.c_str(), -1, &s, nullptr);
    keys.push_back(s);
  }
  std::mt19937 rng(42);
  std::vector<std::string> records;
  records.reserve(n);
  for (int i = 0; i < n; ++i) records.push_back(make_record(rng, i));
  auto t0 = Clock::now();
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (const std::string& rec : records) {
    sqlite3_bind_blob(ins, 1, rec.data(), static_cast<int>(rec.size()), SQLITE_STATIC);
    sqlite3_step(ins);
    sqlite3_reset(ins);
    sqlite3_int64 id = sqlite3_last_insert_rowid(db);
    for (size_t k = 0; k < keys.size(); ++k) {
      if (k == 6 && std::memcmp(rec.data() + 57, "\0\0\0\0", 4) == 0) continue;  // no contract
      std::string key;
      for (const zt::SpecSegment& s : spec.keys[k].segments) key.append(rec, s.position - 1, s.length);
      sqlite3_bind_blob(keys[k], 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(keys[k], 2, id);
      if (sqlite3_step(keys[k]) != SQLITE_DONE) {
        std::fprintf(stderr, "plain insert into key %zu failed: %s\n", k, sqlite3_errmsg(db));
        std::exit(1);
      }
      sqlite3_reset(keys[k]);
    }
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  double s = seconds_since(t0);
  for (sqlite3_stmt* k : keys) sqlite3_finalize(k);
  sqlite3_finalize(ins);
  sqlite3_close(db);
  return s;
}


// The same records into tables laid out as the record manager lays them on
// the server, by one plain COPY per table in one transaction; the seconds,
// or -1.
double plain_copy(const std::string& server, int n) {
  const zt::FileSpec& spec = zt::find_package_file("zt1")->spec;
  zt::PgConnection c;
  if (c.connect(server, 3000) != 0) return -1;
  std::string sql = "DROP TABLE IF EXISTS plain_rec; CREATE TABLE plain_rec (pos bigint PRIMARY KEY, data bytea NOT NULL);";
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    const std::string t = "plain_key_" + std::to_string(k);
    sql += "DROP TABLE IF EXISTS " + t + "; CREATE TABLE " + t +
           (spec.keys[k].duplicates ? " (k bytea NOT NULL, pos bigint NOT NULL, PRIMARY KEY (k, pos));"
                                    : " (k bytea PRIMARY KEY, pos bigint NOT NULL);");
  }
  if (c.exec_simple(sql.c_str()) != 0) return -1;
  std::mt19937 rng(42);
  std::vector<std::string> records;
  for (int i = 0; i < n; ++i) records.push_back(make_record(rng, i));
  auto t0 = Clock::now();
  std::string rows = zt::copy_header();
  std::vector<std::string> key_rows(spec.keys.size(), zt::copy_header());
  for (int i = 0; i < n; ++i) {
    zt::put_field_count(&rows, 2);
    zt::put_bigint(&rows, i + 1);
    zt::put_bytes(&rows, records[i]);
    const uint8_t* rec = reinterpret_cast<const uint8_t*>(records[i].data());
    for (size_t k = 0; k < spec.keys.size(); ++k) {
      const std::string stored = zt::extract_key(spec, spec.keys[k], rec);
      const uint8_t* st = reinterpret_cast<const uint8_t*>(stored.data());
      if (zt::is_null_key(spec.keys[k], st)) continue;
      zt::put_field_count(&key_rows[k], 2);
      zt::put_bytes(&key_rows[k], zt::encode_key(spec, spec.keys[k], st));
      zt::put_bigint(&key_rows[k], i + 1);
    }
  }
  zt::put_trailer(&rows);
  if (c.exec_simple("BEGIN") != 0 || c.copy_in("COPY plain_rec (pos, data) FROM STDIN (FORMAT binary)", rows) != 0)
    return -1;
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    zt::put_trailer(&key_rows[k]);
    const std::string copy = "COPY plain_key_" + std::to_string(k) + " (k, pos) FROM STDIN (FORMAT binary)";
    if (c.copy_in(copy, key_rows[k]) != 0) return -1;
  }
  if (c.exec_simple("COMMIT") != 0) return -1;
  return seconds_since(t0);
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 50000;
  if (n < 100) n = 100;
  const std::string dir = zt::make_scratch_dir();
  const std::string seq = dir + "/cases.seq", big_seq = dir + "/cases4.seq";
  if (!write_seq(seq, n) || !write_seq(big_seq, 4 * n)) return 1;

  const double plain = plain_sqlite(dir + "/plain", n);
  const Run fresh = run_ztutil({"load", dir + "/zt1", seq});
  const std::string existing = dir + "/existing/zt1";
  if (::mkdir((dir + "/existing").c_str(), 0755) != 0 || zt::create_package_file(existing, "zt1") != 0) return 1;
  const Run into_existing = run_ztutil({"load", existing, seq});
  if (::mkdir((dir + "/big").c_str(), 0755) != 0) return 1;
  const Run big_run = run_ztutil({"load", dir + "/big/zt1", big_seq});
  if (!fresh.ok || !into_existing.ok || !big_run.ok) {
    std::fprintf(stderr, "ztutil load failed\n");
    return 1;
  }
  std::printf("ztutil load of %d case headers (937 bytes, 13 keys)\n", n);
  std::printf("  plain SQLite, one transaction  %8.3f s\n", plain);
  std::printf("  ztutil into a new file         %8.3f s   plain / ztutil %.2f (aim >= 0.80)\n", fresh.seconds,
              plain / fresh.seconds);
  std::printf("  ztutil into an existing file   %8.3f s   plain / ztutil %.2f (aim >= 0.80)\n",
              into_existing.seconds, plain / into_existing.seconds);
  std::printf("  peak memory of its own (RssAnon): %ld KiB for %d records, %ld KiB for %d records\n",
              fresh.peak_anon_kb, n, big_run.peak_anon_kb, 4 * n);
  std::printf("  peak resident with the mapped data file:  %ld KiB for %d records, %ld KiB for %d records\n",
              fresh.peak_kb, n, big_run.peak_kb, 4 * n);
  const char* server = std::getenv("ZT_TEST_PGSERVER");
  if (server != nullptr && *server != '\0') {
    const Run on_server = run_ztutil({"load", dir + "/server/zt1", seq}, server);
    const double copy = plain_copy(server, n);
    if (!on_server.ok || copy < 0) {
      std::fprintf(stderr, "the load onto the database server failed\n");
      return 1;
    }
    std::printf("  plain COPY onto the server     %8.3f s\n", copy);
    std::printf("  ztutil onto the server         %8.3f s   plain / ztutil %.2f (aim >= 0.50), %.1fk records/s\n",
                on_server.seconds, copy / on_server.seconds, n / on_server.seconds / 1000);
  }
  std::string cleanup = "rm -rf '" + dir + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
