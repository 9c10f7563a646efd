#include "platform/recmgr/server_lock.h"

#include "platform/recmgr/absolute_path.h"
#include "platform/recmgr/btrv.h"
#include "platform/recmgr/engine_rules.h"
#include "platform/recmgr/pg/pg_session.h"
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
ServerLock::~ServerLock() { release(); }

bool ServerLock::held() const { return session_ != nullptr; }

void ServerLock::release() {
  if (!session_) return;
  auto held = hold_record_manager();  // the session may be the files' one
  session_->unlock(SessionLockKey{0, key_}, /*exclusive=*/true);
  session_.reset();
}

int ServerLock::try_acquire(const std::string& name) {
  if (session_) return kStatusOk;
  const SessionLockKey key{0, key_of(name)};
  std::shared_ptr<PgSession> s;
  bool reused = false;
  int st = shared_session(&s, &reused);
  if (st == kStatusOk && !s->may_take(key, /*exclusive=*/true)) st = private_session(&s);
  if (st != kStatusOk) return st;
  bool taken = false;
  st = s->try_lock(key, /*exclusive=*/true, &taken);
  if (st == kStatusServerUnreachable && reused) {
    // The shared session was lost since it was last used: once more on a
    // fresh one.
    forget_shared_session(s);
    st = shared_session(&s);
    if (st == kStatusOk) st = s->try_lock(key, /*exclusive=*/true, &taken);
  }
  if (st != kStatusOk) return st;
  if (!taken) return kStatusFileInUse;
  session_ = std::move(s);
  key_ = key.key;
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
