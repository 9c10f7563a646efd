#include "platform/recmgr/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <utility>
#include <vector>

#include "platform/recmgr/btrv.h"

namespace zt {

namespace {

struct InodeUse {
  int holders = 0;
  std::vector<int> idle_fds;  // unlocked descriptors waiting to be closed
};

std::map<std::pair<unsigned long long, unsigned long long>, InodeUse>& inode_table() {
  static auto* inodes = new std::map<std::pair<unsigned long long, unsigned long long>, InodeUse>;
  return *inodes;
}

// Closes `fd` now when no holder is left on the inode, else keeps it idle.
void retire_fd(unsigned long long dev, unsigned long long ino, int fd) {
  auto it = inode_table().find({dev, ino});
  if (it == inode_table().end() || it->second.holders == 0) {
    if (it != inode_table().end()) {
      for (int idle : it->second.idle_fds) close(idle);
      inode_table().erase(it);
    }
    close(fd);
    return;
  }
  it->second.idle_fds.push_back(fd);
}

// An idle descriptor of the file at `path` to use again, or -1.  Taking
// one keeps the descriptors of a file that stays open elsewhere in this
// process from piling up while it is opened and closed again and again.
int take_idle_fd(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return -1;
  auto it = inode_table().find({static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)});
  if (it == inode_table().end() || it->second.idle_fds.empty()) return -1;
  int fd = it->second.idle_fds.back();
  it->second.idle_fds.pop_back();
  return fd;
}

long long now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

int FileLock::acquire(const std::string& path, bool exclusive, int wait_ms) {
  release();
  int fd = take_idle_fd(path);
  // Never through a symbolic link: the lock must be on the file the
  // database is opened as (the engine resolves a link before both).
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ELOOP) return kStatusAccessDenied;
    return errno == ENOENT || errno == ENOTDIR ? kStatusFileNotFound : kStatusIoError;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);  // nothing known about the inode: no lock of ours can be on it
    return kStatusIoError;
  }
  unsigned long long dev = st.st_dev, ino = st.st_ino;
  long long deadline = now_ms() + wait_ms;
  for (;;) {
    if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) break;
    int err = errno;
    if ((err != EWOULDBLOCK && err != EINTR) || now_ms() >= deadline) {
      retire_fd(dev, ino, fd);
      return err == EWOULDBLOCK ? kStatusFileInUse : kStatusIoError;
    }
    usleep(10000);
  }
  inode_table()[{dev, ino}].holders++;
  fd_ = fd;
  dev_ = dev;
  ino_ = ino;
  return kStatusOk;
}

void FileLock::release() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  auto it = inode_table().find({dev_, ino_});
  if (it != inode_table().end() && it->second.holders > 0) it->second.holders--;
  retire_fd(dev_, ino_, fd_);
  fd_ = -1;
}

}  // namespace zt
