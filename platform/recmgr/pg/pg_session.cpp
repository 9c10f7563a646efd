#include "platform/recmgr/pg/pg_session.h"

#include <unistd.h>

#include <cassert>

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/engine_rules.h"

namespace zt {

namespace {

// The statement of a try or an unlock: the function's name, then its key
// as one bigint parameter or as (class, integer parameter).
std::string lock_sql(const char* function, const SessionLockKey& key) {
  std::string sql = "SELECT ";
  sql += function;
  if (key.klass == 0) {
    sql += "($1)";
  } else {
    sql += '(';
    sql += std::to_string(key.klass);
    sql += ", $1::integer)";
  }
  return sql;
}

std::string lock_statement_name(const char* what, const SessionLockKey& key, bool exclusive) {
  std::string name = what;
  name += exclusive ? "_x" : "_s";
  name += key.klass == 0 ? "1" : "2";
  return name;
}

// The shared session and the process it belongs to.
struct SharedHolder {
  std::shared_ptr<PgSession> session;
  pid_t owner = 0;
};

SharedHolder& holder() {
  static auto* h = new SharedHolder;  // never destroyed: a forked child must not close the parent's
  return *h;
}

}  // namespace

int PgSession::connect(const std::string& conninfo) {
  conninfo_ = conninfo;
  holds_.clear();
  return conn_.connect(conninfo, kWriterWaitMs);
}

bool PgSession::may_take(const SessionLockKey& key, bool exclusive) const {
  auto it = holds_.find(key);
  if (it == holds_.end()) return true;
  return !it->second.exclusive && !exclusive;
}

int PgSession::try_lock(const SessionLockKey& key, bool exclusive, bool* taken) {
  assert(may_take(key, exclusive));
  *taken = false;
  const char* fn = exclusive ? "pg_try_advisory_lock" : "pg_try_advisory_lock_shared";
  PgResult r;
  int st = conn_.exec(lock_statement_name("lock", key, exclusive), lock_sql(fn, key), {PgParam::of_int8(key.key)}, &r);
  if (st != kStatusOk) return st;
  if (r.rows() != 1 || !r.boolean(0, 0)) return kStatusOk;
  Holds& h = holds_[key];
  if (exclusive) h.exclusive = true;
  else ++h.shared;
  *taken = true;
  return kStatusOk;
}

void PgSession::unlock(const SessionLockKey& key, bool exclusive) {
  auto it = holds_.find(key);
  if (it == holds_.end()) return;
  if (exclusive) it->second.exclusive = false;
  else if (it->second.shared > 0) --it->second.shared;
  if (!it->second.exclusive && it->second.shared == 0) holds_.erase(it);
  // Dropped now, not when the session ends: another workstation may open
  // the file exclusively the moment this one closed it.
  if (!conn_.connected()) return;
  const char* fn = exclusive ? "pg_advisory_unlock" : "pg_advisory_unlock_shared";
  (void)conn_.exec(lock_statement_name("unlock", key, exclusive), lock_sql(fn, key), {PgParam::of_int8(key.key)});
}

int shared_session(std::shared_ptr<PgSession>* out, bool* reused) {
  SharedHolder& h = holder();
  const std::string conninfo = server_conninfo();
  const pid_t me = getpid();
  if (h.session && h.owner != me) {
    // The parent's session: its connection is never closed here (a
    // PgConnection closes only in the process that opened it).
    h.session.reset();
  }
  if (h.session && (h.session->conninfo() != conninfo || !h.session->conn().connected())) h.session.reset();
  if (reused) *reused = h.session != nullptr;
  if (!h.session) {
    auto s = std::make_shared<PgSession>();
    int st = s->connect(conninfo);
    if (st != kStatusOk) return st;
    h.session = std::move(s);
    h.owner = me;
  }
  *out = h.session;
  return kStatusOk;
}

void forget_shared_session(const std::shared_ptr<PgSession>& session) {
  SharedHolder& h = holder();
  if (h.session == session) h.session.reset();
}

int private_session(std::shared_ptr<PgSession>* out) {
  auto s = std::make_shared<PgSession>();
  int st = s->connect(server_conninfo());
  if (st != kStatusOk) return st;
  *out = std::move(s);
  return kStatusOk;
}

}  // namespace zt
