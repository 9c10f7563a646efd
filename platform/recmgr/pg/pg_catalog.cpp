#include "platform/recmgr/pg/pg_catalog.h"

#include <unistd.h>

#include "platform/recmgr/engine_rules.h"

namespace zt {

namespace {

// Creates the catalog when the database has none yet.
[[nodiscard]] int ensure_catalog(PgConnection& c) {
  PgResult r;
  int st = c.exec("", "SELECT to_regclass('zt_files') IS NOT NULL", {}, &r);
  if (st != kStatusOk) return st;
  if (r.rows() == 1 && r.boolean(0, 0)) return kStatusOk;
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

// The process's connection for whole-file work (create, drop, look-ups),
// kept between calls; a new one when the connection string changed, the
// session was lost, or this is a forked child.
class AdminConnection {
 public:
  [[nodiscard]] int get(PgConnection** out) {
    std::string conninfo = server_conninfo();
    if (!conn_ || conninfo != conninfo_ || owner_ != getpid() || !conn_->connected()) {
      if (conn_ && owner_ != getpid()) (void)conn_.release();  // the parent's: never touched here
      conn_ = std::make_unique<PgConnection>();
      conninfo_ = conninfo;
      owner_ = getpid();
      int st = connect_to_server(conn_.get());
      if (st != kStatusOk) {
        conn_.reset();
        return st;
      }
    }
    *out = conn_.get();
    return kStatusOk;
  }

 private:
  std::unique_ptr<PgConnection> conn_;
  std::string conninfo_;
  pid_t owner_ = 0;
};

AdminConnection& admin() {
  static auto* a = new AdminConnection;  // never destroyed: children must not close it
  return *a;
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

int connect_to_server(PgConnection* c) {
  std::string conninfo = server_conninfo();
  int st = c->connect(conninfo, kWriterWaitMs);
  if (st == kStatusOk) st = ensure_catalog(*c);
  return st;
}

int admin_connection(PgConnection** out) { return admin().get(out); }

std::string create_tables_sql(int id, const FileSpec& spec) {
  std::string sql = "CREATE TABLE " + pg_rec_table(id) +
                    " (pos bigint GENERATED ALWAYS AS IDENTITY (MINVALUE 1 MAXVALUE 4294967295) PRIMARY KEY,"
                    " data bytea NOT NULL);";
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    sql += "CREATE TABLE " + pg_key_table(id, k) +
           (spec.keys[k].duplicates ? " (k bytea NOT NULL, pos bigint NOT NULL, PRIMARY KEY (k, pos));"
                                    : " (k bytea PRIMARY KEY, pos bigint NOT NULL);");
  }
  return sql;
}

std::string drop_tables_sql(int id, std::string_view spec_bytes) {
  FileSpec spec;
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
  if (*id != 0) spec->assign(r.bytes(0, 1));
  return kStatusOk;
}

int drop_file(PgConnection& c, int id, std::string_view spec) {
  PgResult l;
  int st = c.exec("claim_lock",
                  "SELECT pg_try_advisory_xact_lock(" + std::to_string(kOpenLockClass) + ", $1::integer)",
                  {PgParam::of_int8(id)}, &l);
  if (st != kStatusOk) return st;
  if (l.rows() != 1 || !l.boolean(0, 0)) return kStatusFileInUse;
  st = c.exec_simple(drop_tables_sql(id, spec).c_str());
  if (st == kStatusOk) st = c.exec("unlist", "DELETE FROM zt_files WHERE id = $1::integer", {PgParam::of_int8(id)});
  return st;
}

int lock_open(PgConnection& c, int id, bool exclusive, int wait_ms) {
  std::string fn = exclusive ? "pg_try_advisory_lock" : "pg_try_advisory_lock_shared";
  std::string sql = "SELECT " + fn + "(" + std::to_string(kOpenLockClass) + ", $1::integer)";
  long long deadline = now_ms() + wait_ms;
  for (;;) {
    PgResult r;
    int st = c.exec(exclusive ? "open_x" : "open_s", sql, {PgParam::of_int8(id)}, &r);
    if (st != kStatusOk) return st;
    if (r.rows() == 1 && r.boolean(0, 0)) return kStatusOk;
    if (now_ms() >= deadline) return kStatusFileInUse;
    usleep(20000);
  }
}

}  // namespace zt
