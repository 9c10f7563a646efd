/*
 * Tries the lock once, in the constructor; failure leaves held() false, so a test must ask held()
 * first.
 */
#include "tests/support/sort_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/recmgr/data_file.h"

namespace zt::test {

OtherRunGuard::OtherRunGuard(const std::string& sort_path) {
  if (data_on_server()) {
    auto lock = std::make_unique<ServerLock>();
    if (lock->try_acquire(sort_path) == 0) server_ = std::move(lock);
    return;
  }
  fd_ = ::open((sort_path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

void OtherRunGuard::release() {
  // Closing the descriptor also ends the flock; the lock file stays. Resetting both fields makes a
  // second call harmless.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  server_.reset();
}

}  // namespace zt::test
