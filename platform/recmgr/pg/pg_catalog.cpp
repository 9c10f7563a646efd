/*
 * Keeps the list of data files in the table zt_files and builds the names and SQL of each file's
 * own tables, one for its records and one per key. catalog_session gives out the shared session
 * once the catalog is known to exist. find_for_update and drop_file are steps of a transaction
 * that the caller opens and ends: the first locks the row and finds the id and specification that
 * the second needs. lock_open takes the lock that drop_file tries for, so a file somebody has open
 * is not dropped.
 */
#include "platform/recmgr/pg/pg_catalog.h"

#include <unistd.h>

#include "platform/recmgr/engine_rules.h"

namespace zt {

namespace {

// Creates the catalog when the database has none yet.
[[nodiscard]] int ensure_catalog(PgConnection& c) {
  PgResult r;
  // to_regclass answers NULL for an unknown table instead of failing, so the usual case costs one
  // query and no transaction.
  int st = c.exec("", "SELECT to_regclass('zt_files') IS NOT NULL", {}, &r);
  if (st != kStatusOk) return st;
  if (r.rows() == 1 && r.boolean(0, 0)) return kStatusOk;
  // Two processes may both find no catalog. The advisory lock makes the second wait until the
  // first has committed, and IF NOT EXISTS then leaves the finished table alone. The lock goes
  // with the transaction, whichever way it ends.
  st = c.exec_simple("BEGIN");
  if (st == kStatusOk)
    st = c.exec_simple(("SELECT pg_advisory_xact_lock(" + std::to_string(kCatalogLockClass) + ", 0)").c_str());
  if (st == kStatusOk)
    st = c.exec_simple(
        "CREATE TABLE IF NOT EXISTS zt_files ("
        " id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
        " path bytea NOT NULL UNIQUE,"
        " format text NOT NULL,"
        " spec bytea NOT NULL)");
  if (st == kStatusOk) st = c.exec_simple("COMMIT");
  if (st != kStatusOk) c.rollback();
  return st;
}

// The server (connection string) whose catalog this process has found or
// made: looked for once, not on every connection.
std::string& catalog_seen_on() {
  static auto* seen = new std::string;  // never destroyed
  return *seen;
}

}  // namespace

std::string pg_rec_table(int id) { return "zt_rec_" + std::to_string(id); }
std::string pg_key_table(int id, size_t k) { return "zt_key_" + std::to_string(id) + "_" + std::to_string(k); }
// "$n", built by appending (g++ 12 warns falsely about "$" + string in an
// optimised build).
std::string pg_param(int n) {
  std::string p(1, '$');
  p += std::to_string(n);
  return p;
}

int catalog_session(std::shared_ptr<PgSession>* out, bool* reused) {
  int st = shared_session(out, reused);
  if (st != kStatusOk) return st;
  PgSession& s = **out;
  if (catalog_seen_on() == s.conninfo()) return kStatusOk;
  st = ensure_catalog(s.conn());
  // Noted only on success, so that a failed attempt is made again at the next call.
  if (st == kStatusOk) catalog_seen_on() = s.conninfo();
  return st;
}

std::string create_tables_sql(int id, const FileSpec& spec) {
  // The upper bound is 2^32 - 1, the largest position that fits the 32 bits callers hold it in;
  // the server refuses to generate one beyond it.
  std::string sql = "CREATE TABLE " + pg_rec_table(id) +
                    " (pos bigint GENERATED ALWAYS AS IDENTITY (MINVALUE 1 MAXVALUE 4294967295) PRIMARY KEY,"
                    " data bytea NOT NULL);";
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    // With duplicates allowed, the position is part of the primary key, which keeps equal keys
    // apart and in order of position. Otherwise the key alone is primary, and the server refuses a
    // second row with it.
    sql += "CREATE TABLE " + pg_key_table(id, k) +
           (spec.keys[k].duplicates ? " (k bytea NOT NULL, pos bigint NOT NULL, PRIMARY KEY (k, pos));"
                                    : " (k bytea PRIMARY KEY, pos bigint NOT NULL);");
  }
  return sql;
}

std::string drop_tables_sql(int id, std::string_view spec_bytes) {
  FileSpec spec;
  // Stays at the maximum when the specification cannot be read; IF EXISTS then passes over the
  // names that have no table.
  size_t keys = kMaxKeys;
  if (parse_file_spec(reinterpret_cast<const uint8_t*>(spec_bytes.data()), spec_bytes.size(), &spec) == kStatusOk)
    keys = spec.keys.size();
  std::string sql = "DROP TABLE IF EXISTS " + pg_rec_table(id);
  for (size_t k = 0; k < keys; ++k) sql += ", " + pg_key_table(id, k);
  return sql;
}

int find_for_update(PgConnection& c, const std::string& path, int* id, std::string* spec) {
  PgResult r;
  int st = c.exec("claim", "SELECT id, spec FROM zt_files WHERE path = $1 FOR UPDATE", {PgParam::of_bytes(path)}, &r);
  if (st != kStatusOk) return st;
  *id = r.rows() == 0 ? 0 : r.int4(0, 0);
  // `*spec` is left as it was when there is no such file.
  if (*id != 0) spec->assign(r.bytes(0, 1));
  return kStatusOk;
}

int drop_file(PgSession& s, int id, std::string_view spec) {
  // This session's own open of the file would not stop the lock below.
  if (!s.may_take(open_lock_key(id), /*exclusive=*/true)) return kStatusFileInUse;
  PgConnection& c = s.conn();
  PgResult l;
  // The try form answers at once instead of waiting for openers to close the file. A lock it takes
  // is held until the caller's transaction ends.
  int st = c.exec("claim_lock",
                  "SELECT pg_try_advisory_xact_lock(" + std::to_string(kOpenLockClass) + ", $1::integer)",
                  {PgParam::of_int8(id)}, &l);
  if (st != kStatusOk) return st;
  if (l.rows() != 1 || !l.boolean(0, 0)) return kStatusFileInUse;
  // Dropping tables is transactional in PostgreSQL, so if a later step fails the caller's rollback
  // brings back tables and catalog row together.
  st = c.exec_simple(drop_tables_sql(id, spec).c_str());
  if (st == kStatusOk) st = c.exec("unlist", "DELETE FROM zt_files WHERE id = $1::integer", {PgParam::of_int8(id)});
  return st;
}

int lock_open(PgSession& s, int id, bool exclusive, int wait_ms) {
  long long deadline = now_ms() + wait_ms;
  for (;;) {
    bool taken = false;
    int st = s.try_lock(open_lock_key(id), exclusive, &taken);
    if (st != kStatusOk) return st;
    if (taken) return kStatusOk;
    // Checked after the attempt, so a `wait_ms` of 0 still tries once.
    if (now_ms() >= deadline) return kStatusFileInUse;
    usleep(20000);
  }
}

}  // namespace zt
