#include "platform/recmgr/server_lock.h"

#include "platform/recmgr/absolute_path.h"
#include "platform/recmgr/btrv.h"
#include "platform/recmgr/engine_rules.h"
#include "platform/recmgr/pg_connection.h"

namespace zt {

namespace {


// The lock's key in the server's one-number key space (the files' open
// locks use the two-number space, so the two never meet): FNV-1a of the
// name's bytes.
int64_t key_of(const std::string& name) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char ch : name) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  return static_cast<int64_t>(h);
}

// A ServerLock standing guard.
class ServerGuard : public FileGuard {
 public:
  explicit ServerGuard(std::unique_ptr<ServerLock> lock) : lock_(std::move(lock)) {}

 private:
  std::unique_ptr<ServerLock> lock_;
};

}  // namespace

ServerLock::ServerLock() = default;
ServerLock::~ServerLock() = default;

bool ServerLock::held() const { return conn_ != nullptr; }

void ServerLock::release() { conn_.reset(); }  // the session ends, and its lock with it

int ServerLock::try_acquire(const std::string& name) {
  if (conn_) return kStatusOk;
  auto c = std::make_unique<PgConnection>();
  int st = c->connect(server_conninfo(), kWriterWaitMs);
  if (st != kStatusOk) return st;
  PgResult r;
  st = c->exec("", "SELECT pg_try_advisory_lock($1)", {PgParam::of_int8(key_of(name))}, &r);
  if (st != kStatusOk) return st;
  if (r.rows() != 1 || !r.boolean(0, 0)) return kStatusFileInUse;
  conn_ = std::move(c);
  return kStatusOk;
}

int try_server_guard(const std::string& path, std::unique_ptr<FileGuard>* guard, GuardFailure* why) {
  guard->reset();
  auto lock = std::make_unique<ServerLock>();
  const std::string name = absolute_path(path);
  int st = lock->try_acquire(name);
  if (st == kStatusOk) {
    *guard = std::make_unique<ServerGuard>(std::move(lock));
  } else if (st != kStatusFileInUse) {
    why->what = path;
    why->sys_error = 0;
  }
  return st;
}

}  // namespace zt
