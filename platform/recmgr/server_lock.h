// A lock held on the firm's database server under a name, for guards that
// must hold across the workstations of several machines (a lock file only
// guards the machine it is on).  The server drops it when the holder's
// session ends, so a client that crashed or was killed never blocks the
// next one.  It is held on the process's shared session (pg/pg_session.h),
// or on a session of its own when that session holds the same lock
// already (a session's own locks never refuse it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/recmgr/storage.h"

namespace zt {

class PgSession;

class ServerLock {
 public:
  ServerLock();
  ~ServerLock();
  ServerLock(const ServerLock&) = delete;
  ServerLock& operator=(const ServerLock&) = delete;

  // Tries once to take the lock named `name` on the server that ZTSERVER
  // names, the record manager's lock held (btrv.h's hold_record_manager):
  // 0 when it is held now, 85 when another holder has it, 91 or 94 when the
  // server cannot be used.  Taking it again while held is 0.
  [[nodiscard]] int try_acquire(const std::string& name);
  // Lets go of it (nothing when not held).
  void release();
  bool held() const;

 private:
  std::shared_ptr<PgSession> session_;  // while held
  int64_t key_ = 0;
};

// The guard of a data file on the database server (storage.h's
// try_guard): a ServerLock named by the file's path made absolute, so that
// every workstation's run names the same lock.
[[nodiscard]] int try_server_guard(const std::string& path, std::unique_ptr<FileGuard>* guard, GuardFailure* why);

}  // namespace zt
