/*
 * Guards a path by an exclusive flock on a sibling file, the path plus ".lock".
 * try_lock_file_guard opens it, tries the lock once without waiting and hands the descriptor to a
 * LockFileGuard, whose destruction releases it. The lock file stays on disk.
 */
#include "platform/recmgr/sqlite/lock_file_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/recmgr/btrv.h"

namespace zt {

namespace {

// Holds the locked descriptor; closing it drops the lock.
class LockFileGuard : public FileGuard {
 public:
  explicit LockFileGuard(int fd) : fd_(fd) {}
  ~LockFileGuard() override { ::close(fd_); }
  LockFileGuard(const LockFileGuard&) = delete;
  LockFileGuard& operator=(const LockFileGuard&) = delete;

 private:
  int fd_;
};

int fail(GuardFailure* why, const std::string& what, int err) {
  why->what = what;
  why->sys_error = err;
  return kStatusIoError;
}

}  // namespace

// kStatusOk can come with an empty guard, when no lock file exists or can be made; `why` is filled
// only on kStatusIoError.
int try_lock_file_guard(const std::string& path, std::unique_ptr<FileGuard>* guard, GuardFailure* why) {
  guard->reset();
  const std::string lp = path + ".lock";
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
  int fd = ::open(lp.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
  // flock needs no write access, so a lock file that is only readable still serves.
  if (fd < 0 && errno != ELOOP) fd = ::open(lp.c_str(), O_RDONLY | kFlags);
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
    errno = EISDIR;
  }
  if (fd < 0) {
    // Saved first, as lstat may overwrite errno.
    const int err = errno;
    // Nothing there and none can be made: no file can be made there either.
    if (::lstat(lp.c_str(), &st) != 0) return kStatusOk;
    return fail(why, lp, err);
  }
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    const int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? static_cast<int>(kStatusFileInUse) : fail(why, lp, err);
  }
  *guard = std::make_unique<LockFileGuard>(fd);
  return kStatusOk;
}

}  // namespace zt
