// The database server engine's catalog: the names of a file's tables,
// the catalog table zt_files, the session for whole-file work, and the
// statements that create, find, lock and drop a file (pg_storage.cpp
// describes the layout).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/file_spec.h"
#include "platform/recmgr/pg/pg_session.h"
#include "platform/recmgr/pg_connection.h"

namespace zt {

// Advisory lock classes (two-integer key space): the open locks of files,
// by file id, and the one lock that serialises creating the catalog.
constexpr int kOpenLockClass = 0x5A54;
constexpr int kCatalogLockClass = 0x5A55;

// The records table and the key tables of file `id`; names are built from
// numbers only.
std::string pg_rec_table(int id);
std::string pg_key_table(int id, size_t k);
// "$n", the statement parameter n.
std::string pg_param(int n);

// The process's shared session (pg_session.h) on the server ZTSERVER
// names, the catalog created first when the database has none yet (looked
// for once per process and server).  `*reused` as for shared_session().
[[nodiscard]] int catalog_session(std::shared_ptr<PgSession>* out, bool* reused);

// Runs `work` with the shared session; once more on a fresh session when
// the one kept turns out to be lost (the server was restarted since it was
// last used) and `work` answered 91 for it.
template <typename Work>
[[nodiscard]] int with_shared_session(Work work) {
  int st = kStatusOk;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::shared_ptr<PgSession> s;
    bool reused = false;
    st = catalog_session(&s, &reused);
    if (st != kStatusOk) return st;
    st = work(s);
    if (st != kStatusServerUnreachable || !reused) return st;
    forget_shared_session(s);
  }
  return st;
}

// Whole-file work (create, drop, look-ups) on the shared session, as
// with_shared_session.
template <typename Work>
[[nodiscard]] int with_admin(Work work) {
  return with_shared_session([&](const std::shared_ptr<PgSession>& s) -> int { return work(*s); });
}

// The SQL of the table set of file `id` with `spec`.
std::string create_tables_sql(int id, const FileSpec& spec);
// Drops the tables of file `id`; `spec_bytes` is its stored specification
// (when it cannot be read, every key table a file may have is named).
std::string drop_tables_sql(int id, std::string_view spec_bytes);
// Inside an open transaction: locks the catalog row of `path`.  `*id` is
// 0 when there is no such file.
[[nodiscard]] int find_for_update(PgConnection& c, const std::string& path, int* id, std::string* spec);
// Removes the file `id` (its row locked) from the database, once nobody has
// it open (this process neither): the file's open lock is taken
// exclusively for the transaction.
[[nodiscard]] int drop_file(PgSession& s, int id, std::string_view spec);
// The key of file `id`'s open lock.
inline SessionLockKey open_lock_key(int id) { return SessionLockKey{kOpenLockClass, id}; }
// Takes the open lock of file `id` on `s`, trying for up to `wait_ms`.
[[nodiscard]] int lock_open(PgSession& s, int id, bool exclusive, int wait_ms);

}  // namespace zt
