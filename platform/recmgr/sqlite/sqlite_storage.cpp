// The SQLite engine.  One database per data file:
//   zt_meta(name, value)    'format' = kFormatName, 'spec' = the Create layout
//   records(id, data)       id is the record's position
//   key_N(k, id)            per key N, WITHOUT ROWID, primary key (k, id) for
//                           keys with duplicates and (k) for unique keys; a
//                           null key has no row
// The database runs in write-ahead-log mode: readers never block the writer,
// and each write is one committed transaction before the call returns.
//
// This file is the engine: creating, opening (the URI of a path, a file
// opened read-only), dropping and renaming databases.  An open file is a
// SqliteFile (sqlite_file.h).
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/engine_rules.h"
#include "platform/recmgr/file_lock.h"
#include "platform/recmgr/sqlite/lock_file_guard.h"
#include "platform/recmgr/sqlite/sqlite_file.h"
#include "platform/recmgr/storage.h"

namespace zt {

namespace {

// Log pages written before a checkpoint copies them into the database.
constexpr int kCheckpointPages = 10000;
// Reads of the database file go through a memory map instead of one read
// call per page; SQLite caps the size at what it was built to allow.
constexpr long long kMmapBytes = 1LL << 40;

bool file_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The name SQLite is given for a data file's path.  A path is only ever a
// path: a relative one is written from "./" on, so that even a library
// built to read names as URIs by default never takes "file:x/zt1" (a data
// directory named "file:x") for a URI naming another file than the one
// the lock is on; and no file is opened through a symbolic link.
std::string sqlite_name(const std::string& path) { return path.empty() || path[0] == '/' ? path : "./" + path; }
// Each connection is used by the one thread that opened it, so SQLite need
// not take its connection mutex on every call.
constexpr int kPathFlags = SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;

[[nodiscard]] int exec_sql(sqlite3* db, const std::string& sql) {
  return sqlite_status(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
}

void tune(sqlite3* db) {
  sqlite3_busy_timeout(db, kWriterWaitMs);
  sqlite3_extended_result_codes(db, 1);
  // Committed transactions are in the log file before the call returns, so
  // they survive the process being killed; only a power failure may lose
  // the last ones.
  sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  std::string checkpoint = "PRAGMA wal_autocheckpoint = " + std::to_string(kCheckpointPages);
  sqlite3_exec(db, checkpoint.c_str(), nullptr, nullptr, nullptr);
  std::string mmap = "PRAGMA mmap_size = " + std::to_string(kMmapBytes);
  sqlite3_exec(db, mmap.c_str(), nullptr, nullptr, nullptr);
}

// Removes the database and the files SQLite keeps beside it.
void remove_database(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) unlink((path + suffix).c_str());
}

class SqliteEngine : public StorageEngine {
 public:
  [[nodiscard]] int create(const std::string& path, const FileSpec& spec, bool replace) override;
  [[nodiscard]] int open(const std::string& path, bool exclusive, int wait_ms, bool batch_inserts,
           std::unique_ptr<StoredFile>* file) override;
  [[nodiscard]] int drop(const std::string& path) override;
  [[nodiscard]] int rename(const std::string& from, const std::string& to) override;
  [[nodiscard]] int exists(const std::string& path, bool* exists) override {
    *exists = file_exists(path);
    return kStatusOk;
  }
  [[nodiscard]] int try_guard(const std::string& path, std::unique_ptr<FileGuard>* guard,
                              GuardFailure* why) override {
    return try_lock_file_guard(path, guard, why);
  }
};

int SqliteEngine::rename(const std::string& from, const std::string& to) {
  if (!file_exists(from)) return kStatusFileNotFound;
  struct stat wal;
  if (stat((from + "-wal").c_str(), &wal) == 0 && wal.st_size > 0) return kStatusFileInUse;  // not all in the file
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
    return errno == EEXIST ? kStatusFileExists : kStatusIoError;
  for (const char* suffix : {"-wal", "-shm"}) unlink((from + suffix).c_str());
  return kStatusOk;
}

int SqliteEngine::drop(const std::string& path) {
  if (!file_exists(path)) return kStatusFileNotFound;
  remove_database(path);
  return kStatusOk;
}

int SqliteEngine::create(const std::string& path, const FileSpec& spec, bool replace) {
  FileLock lock;
  if (file_exists(path)) {
    if (!replace) return kStatusFileExists;
    int st = lock.acquire(path, /*exclusive=*/true, 0);
    if (st == kStatusFileInUse) return st;
    remove_database(path);
  } else {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) unlink((path + suffix).c_str());
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(sqlite_name(path).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kPathFlags,
                           nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return kStatusCreateIoError;
  }
  tune(db);
  int st = exec_sql(db, "PRAGMA journal_mode = WAL");
  std::string sql =
      "BEGIN;"
      "CREATE TABLE zt_meta (name TEXT PRIMARY KEY, value BLOB);"
      "CREATE TABLE records (id INTEGER PRIMARY KEY, data BLOB NOT NULL);";
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    std::string t = "key_" + std::to_string(k);
    sql += spec.keys[k].duplicates
               ? "CREATE TABLE " + t + " (k BLOB NOT NULL, id INTEGER NOT NULL, PRIMARY KEY (k, id)) WITHOUT ROWID;"
               : "CREATE TABLE " + t + " (k BLOB NOT NULL PRIMARY KEY, id INTEGER NOT NULL) WITHOUT ROWID;";
  }
  if (st == kStatusOk) st = exec_sql(db, sql);
  if (st == kStatusOk) {
    sqlite3_stmt* ins = nullptr;
    rc = sqlite3_prepare_v2(db, "INSERT INTO zt_meta (name, value) VALUES ('format', ?1), ('spec', ?2)", -1, &ins,
                            nullptr);
    std::string blob = serialize_file_spec(spec, 0);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(ins, 1, kFormatName, -1, SQLITE_STATIC);
      sqlite3_bind_blob(ins, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
      rc = sqlite3_step(ins);
    }
    sqlite3_finalize(ins);
    st = rc == SQLITE_DONE ? kStatusOk : kStatusCreateIoError;
  }
  if (st == kStatusOk) st = exec_sql(db, "COMMIT");
  sqlite3_close_v2(db);
  if (st != kStatusOk) {
    remove_database(path);
    return kStatusCreateIoError;
  }
  return kStatusOk;
}

// Reads the format mark and the file specification; 30 when the database is not
// one of ours, 2 when it cannot be read.
[[nodiscard]] int read_meta(sqlite3* db, FileSpec* spec) {
  sqlite3_stmt* q = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT name, value FROM zt_meta WHERE name IN ('format', 'spec')", -1, &q, nullptr);
  if (rc != SQLITE_OK) {
    int code = rc & 0xFF;
    // A readable database without our table is somebody else's file.
    return (code == SQLITE_ERROR) ? kStatusNotRecordManagerFile : kStatusIoError;
  }
  bool format_ok = false, have_spec = false;
  int st = kStatusOk;
  while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
    const char* name = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    if (name == nullptr) continue;
    if (std::strcmp(name, "format") == 0) {
      const unsigned char* v = sqlite3_column_text(q, 1);
      format_ok = v && std::strcmp(reinterpret_cast<const char*>(v), kFormatName) == 0;
    } else {
      const uint8_t* v = static_cast<const uint8_t*>(sqlite3_column_blob(q, 1));
      int n = sqlite3_column_bytes(q, 1);
      have_spec = true;
      if (parse_file_spec(v, v ? static_cast<size_t>(n) : 0, spec) != kStatusOk) st = kStatusIoError;
    }
  }
  sqlite3_finalize(q);
  if (rc != SQLITE_DONE) return kStatusIoError;
  if (!format_ok) return kStatusNotRecordManagerFile;
  if (!have_spec) return kStatusIoError;
  return st;
}

// 0 when the file starts like an SQLite database, 30 when it does not.
[[nodiscard]] int check_header(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return errno == ENOENT ? kStatusFileNotFound : kStatusIoError;
  char head[16] = {};
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (n != sizeof head || std::memcmp(head, "SQLite format 3", 16) != 0) return kStatusNotRecordManagerFile;
  return kStatusOk;
}

// Opens the database `name` (a path, or a URI with SQLITE_OPEN_URI) and
// reads its specification.  Returns 0 with the connection in *out, or the
// status with nothing left open.
[[nodiscard]] int open_database(const std::string& name, int flags, sqlite3** out, FileSpec* spec) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return kStatusIoError;
  }
  tune(db);
  int st = read_meta(db, spec);
  if (st != kStatusOk) {
    sqlite3_close_v2(db);
    return st;
  }
  *out = db;
  return kStatusOk;
}

// True when this process may write both the file and its directory.
bool may_write_beside(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return access(path.c_str(), W_OK) == 0 && access(dir.c_str(), W_OK) == 0;
}

// True when the database's write-ahead log holds anything.
bool has_log(const std::string& path) {
  struct stat st;
  return stat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

// The "file:" URI of a path: every byte other than a letter, a digit, one
// of "-._~" or "/" is percent-encoded, so that nothing in the path is read
// as URI syntax (a "?" or "#" in a directory name, a "%", a leading "//").
std::string file_uri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = path.empty() || path[0] != '/' ? "file:" : "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 0xF]);
    }
  }
  return uri;
}

// The file a data file's path names.  A firm may keep a data file on
// another disk behind a symbolic link; the lock, the header check and the
// database are then all taken on the file the link names, so that they
// agree, and every later open of it goes without following links.
int resolve_data_file(const std::string& given, std::string* path) {
  struct stat sb;
  if (lstat(given.c_str(), &sb) != 0) return errno == ENOENT || errno == ENOTDIR ? kStatusFileNotFound : kStatusIoError;
  *path = given;
  if (S_ISLNK(sb.st_mode)) {
    char* real = realpath(given.c_str(), nullptr);
    if (real == nullptr) return errno == ENOENT || errno == ENOTDIR ? kStatusFileNotFound : kStatusIoError;
    *path = real;
    free(real);
    if (lstat(path->c_str(), &sb) != 0) return kStatusFileNotFound;
  }
  return S_ISREG(sb.st_mode) ? kStatusOk : kStatusNotRecordManagerFile;
}

int SqliteEngine::open(const std::string& given, bool exclusive, int wait_ms, bool batch_inserts,
                        std::unique_ptr<StoredFile>* file) {
  std::string path;
  if (int st = resolve_data_file(given, &path); st != kStatusOk) return st;
  FileLock lock;
  int st = lock.acquire(path, exclusive, wait_ms);
  if (st != kStatusOk) return st;
  st = check_header(path);
  if (st != kStatusOk) return st;

  sqlite3* db = nullptr;
  FileSpec spec;
  int flags = (access(path.c_str(), W_OK) == 0 ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | kPathFlags;
  st = open_database(sqlite_name(path), flags, &db, &spec);
  // A reader that may not write the file or its directory cannot make the
  // log and index files SQLite keeps beside a database; unless a log with
  // transactions of a writer is there, the file is read as it stands.
  if (st == kStatusIoError && !may_write_beside(path) && !has_log(path))
    st = open_database(file_uri(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | kPathFlags, &db,
                       &spec);
  if (st != kStatusOk) return st;
  // A file a run makes for itself (its sort file) is written without
  // waiting for the disk: a process ending still loses nothing committed,
  // and a power failure costs only that run's file, which the next run
  // makes afresh.
  if (batch_inserts) sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
  auto f = std::make_unique<SqliteFile>(db, std::move(spec), batch_inserts);
  // The file lets go of the lock only after closing its connection.
  f->lock().take_from(lock);
  *file = std::move(f);
  return kStatusOk;
}

}  // namespace

StorageEngine* sqlite_engine() {
  // SQLite's memory statistics take a process-wide mutex on every
  // allocation; nothing here reads them.  Set before SQLite starts (a
  // process that started it already keeps the statistics).
  static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)configured;
  static SqliteEngine engine;
  return &engine;
}

}  // namespace zt
