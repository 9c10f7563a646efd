// The database server engine: every data file lives in the PostgreSQL
// database that ZTSERVER names, under its path.
//   zt_files(id, path, format, spec)   the catalog: one row per file, its
//                                       path (bytes), format mark and
//                                       Create specification
//   zt_rec_<id>(pos, data)              the records; pos is the record's
//                                       position, from an identity column
//                                       held within 1 .. 2^32 - 1
//   zt_key_<id>_<n>(k, pos)             per key n, primary key (k, pos) for
//                                       keys with duplicates and (k) for
//                                       unique keys; a null key has no row
// bytea compares as unsigned bytes and then by length, which is exactly the
// order of the ordered key forms.
//
// The open files of a process share one session (pg_session.h).  An open
// holds an advisory lock on the file's id in that session, shared or, for
// an exclusive open, exclusive, let go at Close; the server drops it when
// the session ends, however the client ends.  Each write is one committed transaction before
// the call returns (a killed client loses only an unfinished one); a
// writer waits up to 3 s for a record another writer holds, then answers
// 84.  An accelerated open (a file a run makes for itself) keeps its inserts
// and deletes in one transaction, which its own reads see and do not end.
//
// Table names are built from numbers only; paths and records are always
// statement parameters.
//
// This file is the engine: create, open, drop, rename, exists and the
// guard.  The catalog and the file's tables: pg_catalog.h; an open file:
// pg_file.h.
#include <memory>
#include <string>

#include "platform/recmgr/absolute_path.h"
#include "platform/recmgr/btrv.h"
#include "platform/recmgr/engine_rules.h"
#include "platform/recmgr/pg/pg_catalog.h"
#include "platform/recmgr/pg/pg_file.h"
#include "platform/recmgr/pg/pg_session.h"
#include "platform/recmgr/pg_connection.h"
#include "platform/recmgr/server_lock.h"
#include "platform/recmgr/storage.h"

namespace zt {

namespace {

// An open retries this often when the file it looked up was replaced
// before it could lock it.
constexpr int kOpenAttempts = 3;

class PgEngine : public StorageEngine {
 public:
  [[nodiscard]] int create(const std::string& path, const FileSpec& spec, bool replace) override;
  [[nodiscard]] int open(const std::string& path, bool exclusive, int wait_ms, bool batch_inserts,
                         std::unique_ptr<StoredFile>* file) override;
  [[nodiscard]] int drop(const std::string& path) override;
  [[nodiscard]] int exists(const std::string& path, bool* exists) override;
  [[nodiscard]] int rename(const std::string& from, const std::string& to) override;
  [[nodiscard]] int try_guard(const std::string& path, std::unique_ptr<FileGuard>* guard,
                              GuardFailure* why) override {
    return try_server_guard(path, guard, why);
  }
  // Every write here is a round trip to the server: a run keeps its own
  // files on its machine.
  bool keeps_run_files() const override { return false; }

 private:
  // Opens `path` with the shared session `shared` (or, when that cannot
  // hold its lock, a session of its own).
  [[nodiscard]] int open_on(const std::shared_ptr<PgSession>& shared, const std::string& path, bool exclusive,
                            int wait_ms, bool batch_inserts, std::unique_ptr<StoredFile>* file);
};

// A failure while creating: the server's own statuses stand, the rest is
// the Create I/O error.
int create_status(int st) {
  switch (st) {
    case kStatusServerUnreachable:
    case kStatusLoginRefused:
    case kStatusAccessDenied:
    case kStatusFileExists:
    case kStatusFileInUse: return st;
    case kStatusDuplicateKey: return kStatusFileInUse;  // another client created it at the same moment
    default: return kStatusCreateIoError;
  }
}

int PgEngine::create(const std::string& given, const FileSpec& spec, bool replace) {
  const std::string path = absolute_path(given);
  int st = with_admin([&](PgSession& s) -> int {
    PgConnection& c = s.conn();
    int st = c.exec_simple("BEGIN");
    int old_id = 0;
    std::string old_spec;
    if (st == kStatusOk) st = find_for_update(c, path, &old_id, &old_spec);
    if (st == kStatusOk && old_id != 0) st = replace ? drop_file(s, old_id, old_spec) : kStatusFileExists;
    PgResult r;
    std::string blob = serialize_file_spec(spec, 0);
    if (st == kStatusOk)
      st = c.exec("list",
                  "INSERT INTO zt_files (path, format, spec) VALUES ($1, '" + std::string(kFormatName) +
                      "', $2) RETURNING id",
                  {PgParam::of_bytes(path), PgParam::of_bytes(blob)}, &r);
    if (st == kStatusOk && r.rows() != 1) st = kStatusIoError;
    if (st == kStatusOk) st = c.exec_simple(create_tables_sql(r.int4(0, 0), spec).c_str());
    if (st == kStatusOk) st = c.exec_simple("COMMIT");
    if (st != kStatusOk) c.rollback();
    return st;
  });
  return st == kStatusOk ? st : create_status(st);
}

int PgEngine::drop(const std::string& given) {
  const std::string path = absolute_path(given);
  return with_admin([&](PgSession& s) -> int {
    PgConnection& c = s.conn();
    int st = c.exec_simple("BEGIN");
    int id = 0;
    std::string spec;
    if (st == kStatusOk) st = find_for_update(c, path, &id, &spec);
    if (st == kStatusOk) st = id == 0 ? kStatusFileNotFound : drop_file(s, id, spec);
    if (st == kStatusOk) st = c.exec_simple("COMMIT");
    if (st != kStatusOk) c.rollback();
    return st;
  });
}

int PgEngine::rename(const std::string& given_from, const std::string& given_to) {
  const std::string from = absolute_path(given_from), to = absolute_path(given_to);
  return with_admin([&](PgSession& s) -> int {
    PgResult r;
    int st = s.conn().exec("rename", "UPDATE zt_files SET path = $2 WHERE path = $1 RETURNING id",
                    {PgParam::of_bytes(from), PgParam::of_bytes(to)}, &r);
    if (st == kStatusDuplicateKey) return static_cast<int>(kStatusFileExists);  // the path is taken
    if (st == kStatusOk && r.rows() == 0) st = kStatusFileNotFound;
    return st;
  });
}

int PgEngine::exists(const std::string& given, bool* exists) {
  const std::string path = absolute_path(given);
  return with_admin([&](PgSession& s) -> int {
    PgResult r;
    int st = s.conn().exec("exists", "SELECT 1 FROM zt_files WHERE path = $1", {PgParam::of_bytes(path)}, &r);
    if (st == kStatusOk) *exists = r.rows() != 0;
    return st;
  });
}

int PgEngine::open(const std::string& given, bool exclusive, int wait_ms, bool batch_inserts,
                   std::unique_ptr<StoredFile>* file) {
  const std::string path = absolute_path(given);
  return with_shared_session([&](const std::shared_ptr<PgSession>& s) -> int {
    return open_on(s, path, exclusive, wait_ms, batch_inserts, file);
  });
}

int PgEngine::open_on(const std::shared_ptr<PgSession>& shared, const std::string& path, bool exclusive,
                      int wait_ms, bool batch_inserts, std::unique_ptr<StoredFile>* file) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    PgResult found;
    int st = shared->conn().exec("find", "SELECT id FROM zt_files WHERE path = $1", {PgParam::of_bytes(path)}, &found);
    if (st != kStatusOk) return st;
    if (found.rows() == 0) return kStatusFileNotFound;
    int id = found.int4(0, 0);
    // A lock this process holds already on the shared session would grant
    // the same lock again where another process is refused: such an open
    // takes its lock on a session of its own.
    std::shared_ptr<PgSession> s = shared;
    if (!s->may_take(open_lock_key(id), exclusive)) {
      st = private_session(&s);
      if (st != kStatusOk) return st;
    }
    st = lock_open(*s, id, exclusive, wait_ms);
    if (st != kStatusOk) return st;
    // Read again under the lock: a Create that replaced the file between
    // the look-up and the lock left another id under the path.
    PgResult meta;
    st = s->conn().exec("meta",
                        "SELECT format = '" + std::string(kFormatName) +
                            "', spec FROM zt_files WHERE id = $1::integer AND path = $2",
                        {PgParam::of_int8(id), PgParam::of_bytes(path)}, &meta);
    if (st == kStatusOk && meta.rows() == 0) {
      s->unlock(open_lock_key(id), exclusive);
      continue;
    }
    FileSpec spec;
    if (st == kStatusOk && !meta.boolean(0, 0)) st = kStatusNotRecordManagerFile;
    if (st == kStatusOk) {
      std::string_view blob = meta.bytes(0, 1);
      if (parse_file_spec(reinterpret_cast<const uint8_t*>(blob.data()), blob.size(), &spec) != kStatusOk)
        st = kStatusIoError;
    }
    if (st != kStatusOk) {
      s->unlock(open_lock_key(id), exclusive);  // the file is not opened after all
      return st;
    }
    *file = std::make_unique<PgFile>(std::move(s), id, exclusive, std::move(spec), batch_inserts);
    return kStatusOk;
  }
  return kStatusFileInUse;
}

}  // namespace

StorageEngine* postgres_engine() {
  static PgEngine engine;
  return &engine;
}

}  // namespace zt
