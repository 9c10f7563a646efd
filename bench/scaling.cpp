// How the seven reports scale with the size of the firm, each beside its
// floor: a program that reads the same rows by the same indexes through
// SQLite directly, in one read transaction, started the same way in the
// same run.
//
// Firms of 10,000 and 100,000 cases (and 1,000,000 with ZT_BENCH_LARGE=1):
// five locations, six groups, half preneed contracts and half at-need
// cases dated over ten years, a detail record for every case, two A/R
// transactions for every at-need case and one for every fourth contract.
// The reports run over March 2015 for all locations (the preneed and
// at-need reports in detail, the at-need ones with the A/R transactions;
// arcollect over every counselor and location).
//
// For each firm and report: the best of three runs, the floor's best of
// three, their ratio (targets: every report at most 2 times its floor at
// 100,000 cases, arcollect at most 1.1) and the time per case of the firm;
// arcollect also beside a floor that does the SQLite work of its sort file
// and of its notes too.
// With a database server (ZT_TEST_PGSERVER; make bench starts a throwaway
// one), the same firm is built again on the server and every report runs
// there too, in the same run: its best of three, its ratio to the same
// report on files (target: at most 2 at 100,000 cases), the statements
// per case the server ran for it (marked "*" where the server counts no
// statements and the figure is its transactions), and whether its
// printout is byte for byte the one printed from files.
// Then pnsales, pnmerch and pnservice against each other (target: at most
// 1.5), and the throughput of eight offices running pnsales one run after
// another at once against one office doing the same (target: at least 6).
//
// Usage: bench_scaling [cases...]; with ZT_BENCH_REPORTS=arcollect,pnsales
// only those reports are measured (and the figures over all of them left out).
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "data/layout.h"
#include "data/record_images.h"
#include "platform/recmgr/btrv.h"
#include "platform/recmgr/pg_connection.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"  // write_file
#include "util/dates.h"
#include "util/text.h"

namespace {

using Clock = std::chrono::steady_clock;
using zt::CaseSpec;
using zt::LineSpec;
using zt::PackedDate;
using zt::test::FirmBuilder;
using zt::test::pdate;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

constexpr int kLocations = 5;
constexpr int kRuns = 3;
constexpr int kParallel = 8;
constexpr int kStreamRuns = 10;
const char* const kGroups[] = {"TRADITIONAL", "CREMATION", "GRAVESIDE", "MEMORIAL", "SHIPPING", "VETERAN"};
constexpr int kGroupCount = sizeof kGroups / sizeof kGroups[0];
const char kAtneedTypes[] = "RSABT";
const char kClock[] = "2015-04-15 10:00";
const char kPeriodKeys[] = "M3<Enter>15<Enter>";

// Definition files of the six summary reports.
const char kSalesDat[] =
    "4000-4099\n4700-4719\n4720-4739\n4740-4799\n4000-4099+4700-4799\n4900-4999\n2030\n2040\n"
    "4800-4849\n5000-5999\n4000-4099+4700-4799+4900-4999+2030+2040+4800-4849+5000-5999\n";
const char kMerchDat[] = "4700-4719\n4740\n4720-4739\n4760-4769\n4750-4759+4770-4799\n4700-4799\n";
const char kServiceDat[] =
    "4000\n4010+4950\n4020\n4030+1110\n4040\n4050\n4060\n4070\n4080\n4090\n4095+4720\n"
    "4000-4099+4720+4950+1110+5000\n";
const char kVestraDat[] =
    "3000-3899+4500\n2135\n3050\n4050\n3060\n3070+4950\n3100\n4100\n3150\n4150\n"
    "3200\n4200\n3250\n4250\n3300\n4300\n3800\n4500\n";
const char kCashDat[] = "4510\n4520\n4530\n4540\n4550\n4560\n4570\n4580\n4590\n4600\n4610+3050\n4510-4610+3050\n";
const char kHst[] = "0,3000-5999/All\n1000,3000-5999\n5000,3000-5999\n";

// A day of the ten years 2010 to 2019 for case i, spread evenly.
PackedDate case_day(int i) {
  static const int32_t first = zt::day_number(pdate(2010, 1, 1));
  const uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
  return zt::date_of_day(first + static_cast<int32_t>((h >> 8) % 3652));
}

CaseSpec make_case(int i) {
  CaseSpec c;
  const bool preneed = i % 2 == 0;
  c.record_type = preneed ? 'P' : kAtneedTypes[(i / 2) % 5];
  c.name = zt::strprintf("CASE %07d", i);
  c.account = zt::strprintf("A%07d", i);
  c.location = 1 + (i / 2) % kLocations;
  c.group = kGroups[(i / 10) % kGroupCount];
  c.director = i % 3 == 0 ? "JD" : "MRB";
  c.service_type = "TR";
  if (preneed) c.contract_date = case_day(i);
  else c.case_date = case_day(i);
  c.services = {LineSpec{4000, 16, 1500.0f, 0, 0}, LineSpec{3070, 0, 800.0f, 0, 0}};
  c.merchandise = {LineSpec{4710, 0, 0, 900.0f, 2400.0f}, LineSpec{3050, 0, 0, 500.0f, 1200.0f}};
  c.cash_advances = {LineSpec{4510, 0, 250.0f, 0, 0}};
  c.credits = {LineSpec{4950, 17, 100.0f, 0, 0}};
  c.payor_name = "DOE, JOHN";
  c.notes = {"Balance due on delivery"};
  return c;
}

std::vector<zt::ArSpec> case_transactions(int i, const CaseSpec& c) {
  std::vector<zt::ArSpec> out;
  if (i % 2 == 0 && i % 8 != 0) return out;
  zt::ArSpec a;
  a.name = c.name;
  a.account = c.account;
  a.date = i % 2 == 0 ? c.contract_date : c.case_date;
  a.description = "CHARGES";
  a.amount = 4850.0f;
  a.gl_account = 3070;
  out.push_back(a);
  if (i % 2 == 1) {
    a.date = zt::date_of_day(zt::day_number(a.date) + 20);
    a.description = "PAYMENT";
    a.amount = -1000.0f;
    a.gl_account = 1110;
    out.push_back(a);
  }
  return out;
}

// Inserts records into a data file through the record manager in
// accelerated mode.
class Loader {
 public:
  explicit Loader(const std::string& path) : path_(path) {
    uint16_t len = 0;
    ok_ = zt::BTRV(zt::kOpOpen, pos_, dummy_, &len, path_.data(), zt::kModeAccelerated) == 0;
  }
  bool insert(const std::string& rec) {
    std::string r = rec;
    uint16_t len = static_cast<uint16_t>(r.size());
    if (ok_ && zt::BTRV(zt::kOpInsert, pos_, r.data(), &len, key_, 0) != 0) ok_ = false;
    return ok_;
  }
  bool close() {
    uint16_t len = 0;
    return zt::BTRV(zt::kOpClose, pos_, dummy_, &len, key_, 0) == 0 && ok_;
  }

 private:
  std::string path_;
  uint8_t pos_[zt::kPosBlockSize] = {};
  uint8_t key_[zt::kKeyBufferSize] = {};
  uint8_t dummy_[1] = {0};
  bool ok_ = false;
};

bool build_firm(FirmBuilder& firm, int cases) {
  firm.with_defaults();
  for (int l = 2; l <= kLocations; ++l) {
    zt::LocationSpec loc;
    loc.number = l;
    loc.name = zt::strprintf("CHAPEL %d", l);
    loc.tax1_rate = 7;
    firm.add_location(loc);
  }
  firm.add_file("SALES.DAT", kSalesDat).add_file("SALES.HST", kHst);
  firm.add_file("MERCH.DAT", kMerchDat).add_file("MERCH.HST", kHst);
  firm.add_file("SRVCE.DAT", kServiceDat).add_file("SRVCE.HST", kHst);
  firm.add_file("VESTRA.DAT", kVestraDat).add_file("VESTRA.HST", kHst);
  firm.add_file("CSHDV.DAT", kCashDat).add_file("CSHDV.HST", kHst);
  if (!firm.build()) return false;
  Loader headers(firm.path("zt1")), details(firm.path("zt2")), ar(firm.path("ar"));
  for (int i = 0; i < cases; ++i) {
    const CaseSpec c = make_case(i);
    bool ok = headers.insert(zt::case_header_record(c)) && details.insert(zt::case_detail_record(c));
    for (const zt::ArSpec& a : case_transactions(i, c)) ok = ok && ar.insert(zt::ar_record(a));
    if (!ok) return false;
  }
  return headers.close() && details.close() && ar.close();
}

// ---------------------------------------------------------------------------
// The floor: a plain SQLite program on the files' own tables (records,
// key_N), one read transaction per file for the whole report.

class Db {
 public:
  // A firm file, read only; with `sort_file`, a new file of the report's own
  // made as the record manager makes a sort file (log file, no syncs).
  explicit Db(const std::string& path, bool sort_file = false) {
    // Opened as the record manager opens its files: no connection mutex.
    const int flags = (sort_file ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
                      SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      std::exit(1);
    }
    sqlite3_exec(db_, "PRAGMA mmap_size = 1099511627776", nullptr, nullptr, nullptr);
    if (sort_file)
      exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF;"
           "CREATE TABLE records (id INTEGER PRIMARY KEY, data BLOB NOT NULL);"
           "CREATE TABLE key_0 (k BLOB NOT NULL, id INTEGER NOT NULL, PRIMARY KEY (k, id)) WITHOUT ROWID;");
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  }
  void exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", sql, error ? error : "");
      std::exit(1);
    }
  }
  long long last_id() const { return sqlite3_last_insert_rowid(db_); }
  ~Db() {
    for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
  }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  sqlite3_stmt* prepare(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db_));
      std::exit(1);
    }
    statements_.push_back(s);
    return s;
  }

 private:
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

std::string column(sqlite3_stmt* s, int col) {
  const char* p = static_cast<const char*>(sqlite3_column_blob(s, col));
  return p ? std::string(p, sqlite3_column_bytes(s, col)) : std::string();
}

// Ordered key forms: a signed 16-bit integer big-endian with the sign bit
// flipped; a date as year high, year low, month, day.
std::string ordered_i16(int v) {
  const uint16_t u = static_cast<uint16_t>(v) ^ 0x8000u;
  return std::string{static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
}
std::string ordered_date(PackedDate d) {
  const int y = zt::date_year(d);
  return std::string{static_cast<char>(y >> 8), static_cast<char>(y & 0xFF), static_cast<char>(zt::date_month(d)),
                     static_cast<char>(zt::date_day(d))};
}

const char kKeyScan[] = "SELECT x.k, r.data FROM key_%d AS x CROSS JOIN records AS r ON r.id = x.id WHERE x.k >= ?1 ORDER BY x.k, x.id";

class Floor {
 public:
  explicit Floor(const std::string& dir) : dir_(dir), zt1_(dir + "/zt1"), zt2_(dir + "/zt2"), ar_(dir + "/ar") {
    detail_ = zt2_.prepare("SELECT r.data FROM key_0 AS x CROSS JOIN records AS r ON r.id = x.id WHERE x.k = ?1");
    detail_id_ = zt2_.prepare("SELECT x.id, r.data FROM key_0 AS x CROSS JOIN records AS r ON r.id = x.id WHERE x.k = ?1");
    detail_at_ = zt2_.prepare("SELECT data FROM records WHERE id = ?1");
    case_ = zt1_.prepare("SELECT r.data FROM key_0 AS x CROSS JOIN records AS r ON r.id = x.id WHERE x.k = ?1");
    ar_from_ = ar_.prepare(zt::strprintf(kKeyScan, 0));
    ar_period_ = ar_.prepare(
        "SELECT x.k, r.data FROM key_1 AS x CROSS JOIN records AS r ON r.id = x.id WHERE x.k >= ?1 AND x.k <= ?2 "
        "ORDER BY x.k, x.id");
    contracts_ = zt1_.prepare(zt::strprintf(kKeyScan, 6));
    cases_ = zt1_.prepare(zt::strprintf(kKeyScan, 1));
    all_cases_ = zt1_.prepare("SELECT r.data FROM key_9 AS x CROSS JOIN records AS r ON r.id = x.id ORDER BY x.k, x.id");
  }

  // The rows pnsales, pnmerch and pnservice read: the period's contracts by
  // key 6, each one's detail and whether it has an A/R transaction.
  void preneed(PackedDate start, PackedDate end) {
    period_scan(contracts_, 19, start, end, [&](const std::string& rec) {
      const std::string account_key = rec.substr(1, 39);
      detail(account_key);
      first_transaction(account_key, false);
    });
  }

  // The rows the at-need reports read: the period's A/R transactions by key
  // 1 with each one's case, then the period's cases by key 1 and the
  // details of the listed ones.
  void atneed(PackedDate start, PackedDate end) {
    const std::string from = ordered_i16(0) + ordered_date(start), to = ordered_i16(0) + ordered_date(end);
    sqlite3_reset(ar_period_);
    sqlite3_bind_blob(ar_period_, 1, from.data(), static_cast<int>(from.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(ar_period_, 2, to.data(), static_cast<int>(to.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(ar_period_) == SQLITE_ROW) look_up(case_, column(ar_period_, 1).substr(0, 39));
    period_scan(cases_, 18, start, end, [&](const std::string& rec) {
      if (std::strchr(kAtneedTypes, rec[0]) != nullptr) detail(rec.substr(1, 39));
    });
  }

  // The rows arcollect reads: every case, its detail and its A/R
  // transactions.
  void collection() {
    sqlite3_reset(all_cases_);
    while (sqlite3_step(all_cases_) == SQLITE_ROW) {
      const std::string account_key = column(all_cases_, 0).substr(1, 39);
      detail(account_key);
      first_transaction(account_key, true);
    }
  }

  // The same rows, and the rows arcollect writes and reads again: each
  // account with a balance as a row of a sort file of its own (records and
  // key_0 on director and case date, as the record manager lays a sort file
  // out), read back in key order, each one's detail read again by its
  // position for the notes.
  void collection_sorted() {
    const std::string sort_path = dir_ + "/floorsort.tmp";
    std::remove(sort_path.c_str());
    {
      Db sort(sort_path, true);
      sqlite3_stmt* insert_rec = sort.prepare("INSERT INTO records (data) VALUES (?1)");
      sqlite3_stmt* insert_key = sort.prepare("INSERT INTO key_0 (k, id) VALUES (?1, ?2)");
      sqlite3_reset(all_cases_);
      while (sqlite3_step(all_cases_) == SQLITE_ROW) {
        const std::string header = column(all_cases_, 0);
        const std::string account_key = header.substr(1, 39);
        if (!seek(detail_id_, account_key)) continue;
        const long long detail_id = sqlite3_column_int64(detail_id_, 0);
        touched_ += sqlite3_column_bytes(detail_id_, 1);
        const double balance = account_balance(account_key);
        if (zt::round_to(balance, 2) == 0) continue;
        std::string row(zt::collection_rec::kLength, '\0');
        uint8_t* r = reinterpret_cast<uint8_t*>(row.data());
        const uint8_t* h = reinterpret_cast<const uint8_t*>(header.data());
        std::memcpy(r, h + zt::case_header::director.offset, zt::collection_rec::director.width);
        zt::set_f64(r, zt::collection_rec::balance, balance);
        zt::set_u32(r, zt::collection_rec::detail_position, static_cast<uint32_t>(detail_id));
        const std::string key = row.substr(0, zt::collection_rec::director.width) +
                                ordered_date(zt::get_date(h, zt::case_header::case_date));
        sqlite3_reset(insert_rec);
        sqlite3_bind_blob(insert_rec, 1, row.data(), static_cast<int>(row.size()), SQLITE_TRANSIENT);
        sqlite3_reset(insert_key);
        sqlite3_bind_blob(insert_key, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert_rec) != SQLITE_DONE) std::exit(1);
        sqlite3_bind_int64(insert_key, 2, sort.last_id());
        if (sqlite3_step(insert_key) != SQLITE_DONE) std::exit(1);
      }
      sort.exec("COMMIT; BEGIN");
      sqlite3_stmt* in_order =
          sort.prepare("SELECT r.data FROM key_0 AS x CROSS JOIN records AS r ON r.id = x.id ORDER BY x.k, x.id");
      while (sqlite3_step(in_order) == SQLITE_ROW) {
        const uint8_t* r = static_cast<const uint8_t*>(sqlite3_column_blob(in_order, 0));
        sqlite3_reset(detail_at_);
        sqlite3_bind_int64(detail_at_, 1, zt::get_u32(r, zt::collection_rec::detail_position));
        if (sqlite3_step(detail_at_) == SQLITE_ROW) touched_ += sqlite3_column_bytes(detail_at_, 0);
      }
    }
    std::remove(sort_path.c_str());
    std::remove((sort_path + "-wal").c_str());
    std::remove((sort_path + "-shm").c_str());
  }

  long touched() const { return touched_; }

 private:
  bool seek(sqlite3_stmt* s, const std::string& key) {
    sqlite3_reset(s);
    sqlite3_bind_blob(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    return sqlite3_step(s) == SQLITE_ROW;
  }

  void look_up(sqlite3_stmt* s, const std::string& key) {
    if (seek(s, key)) touched_ += sqlite3_column_bytes(s, 0);
  }
  void detail(const std::string& account_key) { look_up(detail_, account_key); }

  // The sum of the account's A/R amounts, each rounded to the cent.
  double account_balance(const std::string& account_key) {
    double balance = 0;
    for (bool row = seek(ar_from_, account_key + std::string(4, '\0')); row; row = sqlite3_step(ar_from_) == SQLITE_ROW) {
      if (column(ar_from_, 0).compare(0, 39, account_key) != 0) break;
      const uint8_t* rec = static_cast<const uint8_t*>(sqlite3_column_blob(ar_from_, 1));
      balance += zt::round_to(zt::get_f32(rec, zt::ar_rec::amount), 2);
    }
    return balance;
  }

  // The account's first A/R transaction, and with `all` the rest of them.
  void first_transaction(const std::string& account_key, bool all) {
    for (bool row = seek(ar_from_, account_key + std::string(4, '\0')); row; row = sqlite3_step(ar_from_) == SQLITE_ROW) {
      if (column(ar_from_, 0).compare(0, 39, account_key) != 0) break;
      touched_ += sqlite3_column_bytes(ar_from_, 1);
      if (!all) break;
    }
  }

  // Per group (the key's first `prefix` bytes): to the start date, through
  // the end date, past the group.
  void period_scan(sqlite3_stmt* s, size_t prefix, PackedDate start, PackedDate end,
                   const std::function<void(const std::string&)>& fn) {
    const std::string from = ordered_date(start), to = ordered_date(end);
    bool row = seek(s, std::string());
    while (row) {
      const std::string k = column(s, 0);
      const std::string group = k.substr(0, prefix), date = k.substr(prefix, 4);
      if (date < from) {
        row = seek(s, group + from);
      } else if (date > to) {
        row = seek(s, group + std::string(5, '\xFF'));
      } else {
        fn(column(s, 1));
        row = sqlite3_step(s) == SQLITE_ROW;
      }
    }
  }

  std::string dir_;
  Db zt1_, zt2_, ar_;
  sqlite3_stmt *detail_, *detail_id_, *detail_at_, *case_, *ar_from_, *ar_period_, *contracts_, *cases_, *all_cases_;
  long touched_ = 0;
};

// ---------------------------------------------------------------------------
// The reports and their floors.

struct Report {
  const char* program;
  const char* keys;
  const char* floor_name;
  void (*floor)(Floor&);
};

void preneed_floor(Floor& f) { f.preneed(pdate(2015, 3, 1), pdate(2015, 3, 31)); }
void atneed_floor(Floor& f) { f.atneed(pdate(2015, 3, 1), pdate(2015, 3, 31)); }
void collection_floor(Floor& f) { f.collection(); }
void collection_sorted_floor(Floor& f) { f.collection_sorted(); }

const std::string kPreneedKeys = std::string("<Enter>") + kPeriodKeys + "DPN";
const std::string kVestraKeys = std::string("Y<Enter>") + kPeriodKeys + "PN";
const std::string kCashKeys = std::string("Y<Enter>") + kPeriodKeys + "DPN";

const Report kReports[] = {
    {"pnsales", kPreneedKeys.c_str(), "pnsales", preneed_floor},
    {"pnmerch", kPreneedKeys.c_str(), "pnmerch", preneed_floor},
    {"pnservice", kPreneedKeys.c_str(), "pnservice", preneed_floor},
    {"vestrasales", kVestraKeys.c_str(), "vestrasales", atneed_floor},
    {"cashadv", kCashKeys.c_str(), "cashadv", atneed_floor},
    {"srvincome", kCashKeys.c_str(), "srvincome", atneed_floor},
    {"arcollect", "<Enter><Enter>P", "arcollect", collection_floor},
};

// arcollect beside a second floor that also does the SQLite work of its sort
// file and of the notes read again at printing: what is left between the
// two is the record manager's own cost and the printing.
const Report kSortedCollection = {"arcollect", "<Enter><Enter>P", "arcollect-sorted", collection_sorted_floor};

// Starts the report over the firm as an operator's run: its keys from a
// script, the clock fixed, screens and printer output to files of its own
// (`slot` tells concurrent runs apart).  The pid, or -1.
// The connection string of the benchmark's database server, or "".
std::string bench_server() {
  const char* v = std::getenv("ZT_TEST_PGSERVER");
  return v != nullptr ? v : "";
}

// With `server`, the runs find the firm's data files on that server.
std::string g_run_server;

pid_t start_report(const Report& r, const FirmBuilder& firm, int slot) {
  const std::string keys = firm.path(zt::strprintf("keys%d.%s", slot, r.program));
  if (!zt::test::write_file(keys, r.keys)) return -1;
  const std::string printer = firm.path(zt::strprintf("lpt%d.out", slot));
  std::remove(printer.c_str());
  std::vector<std::string> env = {
      "ZTREST=" + firm.dir(), "ZTKEYS=" + keys, std::string("ZTCLOCK=") + kClock,
      "ZTSCREEN=" + firm.path(zt::strprintf("screen%d.out", slot)), "ZTLPT1=" + printer, "PATH=/usr/bin:/bin"};
  if (!g_run_server.empty()) env.push_back("ZTSERVER=" + g_run_server);
  const std::string exe = std::string(ZT_BIN_DIR) + "/" + r.program;
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int quiet = ::open("/dev/null", O_RDWR);
    if (quiet < 0 || dup2(quiet, 0) < 0 || dup2(quiet, 1) < 0 || dup2(quiet, 2) < 0) _exit(126);
    if (chdir(firm.dir().c_str()) != 0) _exit(126);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    execve(exe.c_str(), argv, envp.data());
    _exit(127);
  }
  return pid;
}

// Waits for the run; false after reporting a failed one (an exit status
// other than 0, or next to nothing printed).
bool finish_report(const Report& r, const FirmBuilder& firm, int slot, pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed in %s (status %d)\n", r.program, firm.dir().c_str(), status);
    return false;
  }
  struct stat st;
  const std::string printer = firm.path(zt::strprintf("lpt%d.out", slot));
  if (::stat(printer.c_str(), &st) != 0 || st.st_size < 1000) {
    std::fprintf(stderr, "%s printed next to nothing in %s\n", r.program, printer.c_str());
    return false;
  }
  return true;
}

double best_report(const Report& r, const FirmBuilder& firm) {
  double best = 1e9;
  for (int k = 0; k < kRuns; ++k) {
    const auto t0 = Clock::now();
    if (!finish_report(r, firm, 0, start_report(r, firm, 0))) return -1;
    best = std::min(best, seconds_since(t0));
  }
  return best;
}

// The floor as a program of its own, as the report is: this program
// started again with "--floor", timed from start to exit.
std::string g_self;

double best_floor(const Report& r, const FirmBuilder& firm) {
  double best = 1e9;
  for (int k = 0; k < kRuns; ++k) {
    const auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      execl(g_self.c_str(), g_self.c_str(), "--floor", r.floor_name, firm.dir().c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "the floor %s failed\n", r.floor_name);
      return -1;
    }
    best = std::min(best, seconds_since(t0));
  }
  return best;
}

// The floor program: reads the report's rows of the firm in `dir`.
int floor_main(const std::string& floor_name, const std::string& dir) {
  // SQLite tuned as the record manager tunes it: no memory statistics.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  std::vector<const Report*> floors;
  for (const Report& r : kReports) floors.push_back(&r);
  floors.push_back(&kSortedCollection);
  for (const Report* r : floors) {
    if (floor_name != r->floor_name) continue;
    Floor f(dir);
    r->floor(f);
    return f.touched() > 0 ? 0 : 1;
  }
  return 2;
}

// Throughput: pnsales run again and again, one run after another, in
// `streams` offices at once (each stream a process of its own with its own
// slot), for kStreamRuns runs each; the runs finished per second.  A stream
// of runs rather than one batch of simultaneous starts, so that the figure
// is the sustained rate and not the latency of the slowest of eight.
double runs_per_second(const FirmBuilder& firm, int streams) {
  std::vector<pid_t> workers;
  const auto t0 = Clock::now();
  for (int s = 0; s < streams; ++s) {
    pid_t pid = fork();
    if (pid == 0) {
      for (int k = 0; k < kStreamRuns; ++k)
        if (!finish_report(kReports[0], firm, s + 1, start_report(kReports[0], firm, s + 1))) _exit(1);
      _exit(0);
    }
    workers.push_back(pid);
  }
  bool ok = true;
  for (pid_t pid : workers) {
    int status = 0;
    ok = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  }
  return ok ? streams * kStreamRuns / seconds_since(t0) : -1;
}

// Eight streams of pnsales runs against one stream: the best rate of
// each over kRuns tries, taken in turn so that both meet the same load.
double parallel_throughput(const FirmBuilder& firm) {
  double one = 0, many = 0;
  for (int k = 0; k < kRuns; ++k) {
    const double a = runs_per_second(firm, 1), b = runs_per_second(firm, kParallel);
    if (a < 0 || b < 0) return -1;
    one = std::max(one, a);
    many = std::max(many, b);
  }
  return many / one;
}

// The statements the server has run so far (pg_stat_statements, which the
// benchmark's server loads), or, without it, the transactions it has
// finished in its database: each read outside a write is one, so that
// these undercount only statements inside transactions.  -1 when neither
// can be read.
long long server_statements(zt::PgConnection& c, bool* exact) {
  zt::PgResult r;
  *exact = c.exec("", "SELECT sum(calls)::bigint FROM pg_stat_statements", {}, &r) == 0 && r.rows() == 1;
  if (*exact) return r.int8(0, 0);
  if (c.exec_simple("SELECT pg_stat_clear_snapshot()") != 0 ||
      c.exec("", "SELECT (xact_commit + xact_rollback)::bigint FROM pg_stat_database WHERE datname = current_database()",
             {}, &r) != 0 ||
      r.rows() != 1)
    return -1;
  return r.int8(0, 0);
}

// The report on the server beside the same report on files (`files_s`, its
// printout in `files_firm`'s lpt0.out): prints its line, false on failure.
bool measure_on_server(const Report& r, const FirmBuilder& files_firm, const FirmBuilder& server_firm, double files_s,
                       int cases) {
  g_run_server = bench_server();
  zt::PgConnection stats;
  if (stats.connect(g_run_server, 3000) != 0) return false;
  if (stats.exec_simple("CREATE EXTENSION IF NOT EXISTS pg_stat_statements") != 0) stats.rollback();
  // One run counted on its own: the server's sessions of the run have
  // ended and reported their counts shortly after it exits.
  bool exact = false;
  const long long before = server_statements(stats, &exact);
  bool ok = finish_report(r, server_firm, 0, start_report(r, server_firm, 0));
  usleep(700 * 1000);
  const long long after = server_statements(stats, &exact);
  const double t = ok ? best_report(r, server_firm) : -1;
  g_run_server.clear();
  if (t < 0) return false;
  // The printouts: the files' one is of the last files run of this report.
  const bool same = zt::test::read_file(files_firm.path("lpt0.out")) == zt::test::read_file(server_firm.path("lpt0.out"));
  std::printf("  %-12s %10.3f %10.3f %7.2f %12.4f%s %s\n", r.program, t, files_s, t / files_s,
              before < 0 || after < 0 ? -1.0 : static_cast<double>(after - before - 1) / cases, exact ? " " : "*",
              same ? "same printout" : "PRINTOUT DIFFERS");
  return same;
}

// ZT_BENCH_REPORTS, when set, names the reports to measure (separated by
// commas); the figures that take every report are then left out.
bool all_reports() { return std::getenv("ZT_BENCH_REPORTS") == nullptr; }
bool wanted(const Report& r) {
  if (all_reports()) return true;
  const std::string list = std::string(",") + std::getenv("ZT_BENCH_REPORTS") + ",";
  return list.find(std::string(",") + r.program + ",") != std::string::npos;
}

bool measure(int cases) {
  const auto b0 = Clock::now();
  FirmBuilder firm;
  if (!build_firm(firm, cases)) {
    std::fprintf(stderr, "could not build the firm of %d cases in %s\n", cases, firm.dir().c_str());
    return false;
  }
  std::printf("firm of %d cases built in %.1f s\n", cases, seconds_since(b0));
  std::printf("  %-12s %10s %10s %7s %12s\n", "report", "report s", "floor s", "ratio", "us per case");
  double preneed[3] = {};
  double collection = 0;
  for (const Report& r : kReports) {
    if (!wanted(r)) continue;
    const double t = best_report(r, firm);
    if (t < 0) return false;
    const double f = best_floor(r, firm);
    if (f < 0) return false;
    std::printf("  %-12s %10.3f %10.3f %7.2f %12.2f\n", r.program, t, f, t / f, t * 1e6 / cases);
    if (&r - kReports < 3) preneed[&r - kReports] = t;
    if (&r == &kReports[6]) collection = t;
  }
  const double sorted_floor = wanted(kReports[6]) ? best_floor(kSortedCollection, firm) : 1;
  if (sorted_floor < 0) return false;
  if (wanted(kReports[6]))
    std::printf("  %-12s %10.3f %10.3f %7.2f   (the floor also writing the sort rows, reading them back in\n"
              "  %-12s %10s %10s %7s    order and the notes again)\n",
              "arcollect", collection, sorted_floor, collection / sorted_floor, "", "", "", "");
  if (!bench_server().empty()) {
    const auto s0 = Clock::now();
    setenv("ZTSERVER", bench_server().c_str(), 1);
    FirmBuilder on_server;
    const bool built = build_firm(on_server, cases);
    unsetenv("ZTSERVER");
    if (!built) {
      std::fprintf(stderr, "could not build the firm of %d cases on the server\n", cases);
      return false;
    }
    std::printf("the same firm built on the database server in %.1f s (target: each report at most 2 times files)\n",
                seconds_since(s0));
    std::printf("  %-12s %10s %10s %7s %12s\n", "report", "server s", "files s", "ratio", "stmts/case");
    for (const Report& r : kReports) {
      if (!wanted(r)) continue;
      // The files' run again just before, so that its printout is the one compared.
      const double f = best_report(r, firm);
      if (f < 0 || !measure_on_server(r, firm, on_server, f, cases)) return false;
    }
  } else {
    std::printf("  (no database server: ZT_TEST_PGSERVER unset, the runs on the server left out)\n");
  }
  if (!all_reports()) return true;
  const double hi = *std::max_element(preneed, preneed + 3), lo = *std::min_element(preneed, preneed + 3);
  std::printf("  pnsales/pnmerch/pnservice slowest / fastest: %.2f (target at most 1.5)\n", hi / lo);
  const double throughput = parallel_throughput(firm);
  if (throughput < 0) return false;
  std::printf("  %d streams of pnsales runs at once: %.2f times the throughput of one (target at least 6)\n", kParallel,
              throughput);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--floor") return floor_main(argv[2], argv[3]);
  g_self = argv[0];
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) {
    sizes = {10000, 100000};
    const char* large = std::getenv("ZT_BENCH_LARGE");
    if (large != nullptr && std::string(large) == "1") sizes.push_back(1000000);
  }
  std::printf("targets at 100,000 cases: every report at most 2 times its floor, arcollect at most 1.1\n");
  for (int n : sizes)
    if (n <= 0 || !measure(n)) return 1;
  return 0;
}
