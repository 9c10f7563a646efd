#include "platform/recmgr/sqlite/sqlite_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/engine_rules.h"
#include "platform/recmgr/file_lock.h"

namespace zt {

namespace {

constexpr int kFlags = SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;

// Pages copied between two starts of the copy's writeback (32 MB of
// pages of 4 kB).
constexpr int kPagesPerRun = 8192;

std::string sqlite_path(const std::string& path) { return path.empty() || path[0] == '/' ? path : "./" + path; }

// One connection, closed when it goes out of scope.
struct Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close_v2(db); }
  int open(const std::string& path, int flags) {
    int rc = sqlite3_open_v2(sqlite_path(path).c_str(), &db, flags | kFlags, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_busy_timeout(db, kWriterWaitMs);
      // Pages read through the memory map rather than a call each.
      exec("PRAGMA mmap_size = 1099511627776");
    }
    return rc;
  }
  bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
  // The first column of the query's first row as text ("" when none).
  bool query(const char* sql, std::string* out) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) != SQLITE_OK) return false;
    int rc = sqlite3_step(q);
    out->clear();
    if (rc == SQLITE_ROW && sqlite3_column_text(q, 0) != nullptr)
      out->assign(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    sqlite3_finalize(q);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  }
};

// The copy is whole and sound: SQLite's integrity check, and the count of
// its records.
bool check_copy(const std::string& to, uint32_t records) {
  Connection copy;
  if (copy.open(to, SQLITE_OPEN_READWRITE) != SQLITE_OK) return false;
  std::string ok, count;
  if (!copy.query("PRAGMA integrity_check", &ok) || ok != "ok") return false;
  if (!copy.query("SELECT count(*) FROM records", &count)) return false;
  return count == std::to_string(records);
}

bool sync_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void start_writeback(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  ::close(fd);
}

void remove_copy(const std::string& to) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((to + suffix).c_str());
}

int copy_snapshot(const std::string& from, const std::string& to, uint32_t* records) {
  Connection src;
  if (src.open(from, SQLITE_OPEN_READONLY) != SQLITE_OK) return kStatusIoError;
  // The snapshot: one read transaction, in which the records are counted
  // and every page is copied.
  std::string format, count;
  if (!src.exec("BEGIN")) return kStatusIoError;
  if (!src.query("SELECT value FROM zt_meta WHERE name = 'format'", &format) || format.empty() ||
      !src.query("SELECT count(*) FROM records", &count))
    return kStatusNotRecordManagerFile;
  *records = static_cast<uint32_t>(std::stoul(count));
  Connection dst;
  if (dst.open(to, SQLITE_OPEN_READWRITE) != SQLITE_OK) return kStatusIoError;
  // The copy is a new file of its own, removed when anything fails and
  // synced once at the end: it needs no journal and no syncs on the way.
  if (!dst.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF")) return kStatusIoError;
  sqlite3_backup* b = sqlite3_backup_init(dst.db, "main", src.db, "main");
  if (b == nullptr) return kStatusIoError;
  // The pages go over in runs, all in the one read transaction; after
  // each run the disk starts writing out what the copy holds so far, so
  // that the final sync finds little left to write.
  int written = ::open(to.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  int rc = SQLITE_OK;
  while (rc == SQLITE_OK) {
    rc = sqlite3_backup_step(b, kPagesPerRun);
    if (written >= 0) (void)::sync_file_range(written, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  if (written >= 0) ::close(written);
  int done = sqlite3_backup_finish(b);
  src.exec("COMMIT");
  if (rc != SQLITE_DONE || done != SQLITE_OK) return kStatusIoError;
  return kStatusOk;
}

}  // namespace

int copy_sqlite_snapshot(const std::string& from, const std::string& to, uint32_t* records) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return errno == ENOENT ? kStatusFileNotFound : kStatusIoError;
  if (!S_ISREG(st.st_mode)) return kStatusNotRecordManagerFile;
  // The name is made here, exclusively: an existing file or a link
  // planted there is never written through.
  int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? kStatusFileExists : kStatusIoError;
  ::close(fd);
  // A shared lock like every opener's: an exclusive holder keeps the copy
  // out, as it keeps every other opener out.
  FileLock lock;
  int status = lock.acquire(from, /*exclusive=*/false, kWriterWaitMs);
  if (status == kStatusOk) status = copy_snapshot(from, to, records);
  lock.release();
  if (status != kStatusOk) {
    remove_copy(to);
    return status;
  }
  // The disk starts writing the copy out while it is checked.
  start_writeback(to);
  return kStatusOk;
}

int check_sqlite_copy(const std::string& to, uint32_t records) {
  int status = check_copy(to, records) && sync_file(to) ? kStatusOk : kStatusIoError;
  // No log is left beside the copy: it is one file, whole.
  struct stat wal;
  if (status == kStatusOk && ::stat((to + "-wal").c_str(), &wal) == 0 && wal.st_size > 0) status = kStatusIoError;
  if (status != kStatusOk) {
    remove_copy(to);
    return status;
  }
  for (const char* suffix : {"-wal", "-shm"}) ::unlink((to + suffix).c_str());
  return kStatusOk;
}

int backup_sqlite_file(const std::string& from, const std::string& to, uint32_t* records) {
  int status = copy_sqlite_snapshot(from, to, records);
  return status == kStatusOk ? check_sqlite_copy(to, *records) : status;
}

}  // namespace zt
