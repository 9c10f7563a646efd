// A session on the firm's database server and the advisory locks it
// holds for this process, and the process's one shared session.
//
// A run opens several files, guards and whole-file look-ups; each used to
// make a connection of its own, and every connection costs the server a
// new backend (several milliseconds).  They now share one session: each
// open file's lock is still a session lock on the server, dropped
// explicitly at Close and by the server when the session ends however the
// process ends.  What cannot share it gets a session of its own:
//   - a lock the server would grant only because this session holds the
//     same one already (a session's own locks never conflict with each
//     other): a second exclusive open of a file in the same process must
//     still be refused as a second process would be;
//   - work whose transaction spans calls (a file's Begin Transaction, an
//     accelerated file's batch): pg_file.h connects those files on their
//     own, so that no other file's statement joins the transaction.
//
// Every use of the shared session holds the record manager's lock (BTRV's
// calls, and data_file.h's whole-file work and guards through
// hold_record_manager), so two threads of a process never use it at once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/recmgr/pg_connection.h"

namespace zt {

// An advisory lock's key: `klass` 0 for the server's one-number key space
// (a guard's name), else the two-number space (`klass`, `key`), as a file's
// open lock (kOpenLockClass, file id).
struct SessionLockKey {
  int klass = 0;
  int64_t key = 0;
  bool operator<(const SessionLockKey& o) const { return std::pair(klass, key) < std::pair(o.klass, o.key); }
};

class PgSession {
 public:
  PgSession() = default;
  PgSession(const PgSession&) = delete;
  PgSession& operator=(const PgSession&) = delete;

  PgConnection& conn() { return conn_; }
  // Connects to the server `conninfo` names (pg_connection.h's statuses).
  [[nodiscard]] int connect(const std::string& conninfo);
  const std::string& conninfo() const { return conninfo_; }

  // Whether a lock on `key` taken on this session would be refused or
  // granted exactly as for another process: false when this session
  // already holds it exclusively, or holds it at all and `exclusive` is
  // asked.
  bool may_take(const SessionLockKey& key, bool exclusive) const;
  // Tries once to take the lock: 0 with `*taken` saying whether the
  // server granted it, or the status of the failure.
  [[nodiscard]] int try_lock(const SessionLockKey& key, bool exclusive, bool* taken);
  // Lets go of one hold of the lock (taken by try_lock); nothing to send
  // when the session is gone, its locks with it.
  void unlock(const SessionLockKey& key, bool exclusive);

 private:
  struct Holds {
    int shared = 0;
    bool exclusive = false;
  };
  PgConnection conn_;
  std::string conninfo_;
  std::map<SessionLockKey, Holds> holds_;
};

// The process's shared session on the server ZTSERVER names, connected on
// first use; a new one when the connection string changed, the session
// was lost, or this is a forked child (the parent's is never used there).
// `*reused` tells whether it was connected before this call (a lost server
// shows only when the session is next used).
[[nodiscard]] int shared_session(std::shared_ptr<PgSession>* out, bool* reused = nullptr);
// Stops handing out `session` as the shared one (it turned out to be
// lost); those who hold it keep it.
void forget_shared_session(const std::shared_ptr<PgSession>& session);
// A session of its own on the server ZTSERVER names.
[[nodiscard]] int private_session(std::shared_ptr<PgSession>* out);

}  // namespace zt
