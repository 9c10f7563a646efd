// The database server engine's catalog: the names of a file's tables,
// the catalog table zt_files, the process's connection for whole-file
// work, and the statements that create, find, lock and drop a file
// (pg_storage.cpp describes the layout).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/file_spec.h"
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

// Connects `c` to the server ZTSERVER names, creating the catalog when the
// database has none yet.
[[nodiscard]] int connect_to_server(PgConnection* c);

// The process's connection for whole-file work (create, drop, look-ups),
// kept between calls; a new one when the connection string changed, the
// session was lost, or this is a forked child.
[[nodiscard]] int admin_connection(PgConnection** out);

// Runs `work` on the admin connection; once more on a fresh connection
// when the kept one turns out to be lost (the server was restarted).
template <typename Work>
[[nodiscard]] int with_admin(Work work) {
  int st = kStatusOk;
  for (int attempt = 0; attempt < 2; ++attempt) {
    PgConnection* c = nullptr;
    st = admin_connection(&c);
    if (st != kStatusOk) return st;
    st = work(*c);
    if (st != kStatusServerUnreachable) return st;
    c->close();
  }
  return st;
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
// it open: the file's open lock is taken exclusively for the transaction.
[[nodiscard]] int drop_file(PgConnection& c, int id, std::string_view spec);
// Takes the open lock of file `id` on `c`, trying for up to `wait_ms`.
[[nodiscard]] int lock_open(PgConnection& c, int id, bool exclusive, int wait_ms);

}  // namespace zt
