// The lock that lets one opener hold a data file for itself.  Every opener
// of a file holds a shared lock on it; an exclusive opener (and Create when
// it replaces a file) holds an exclusive one, so the others are refused
// until it lets go.  The lock is an flock() on the database file itself and
// works across processes.
//
// A process must not close a descriptor of the database file while SQLite
// holds locks on it there (closing any descriptor drops the process's POSIX
// locks on the file), so descriptors are only closed once no lock holder of
// this process is left on that file; until then they are kept, unlocked.
#pragma once

#include <string>

namespace zt {

class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { release(); }
  // Takes over the lock `other` holds (releasing any held here).
  void take_from(FileLock& other) {
    release();
    fd_ = other.fd_;
    dev_ = other.dev_;
    ino_ = other.ino_;
    other.fd_ = -1;
  }

  // Takes the lock on the file at `path`, trying for up to `wait_ms`
  // milliseconds.  Returns 0, 12 when the file does not exist, 46 when the
  // path is a symbolic link (never followed), 85 when another opener holds
  // a conflicting lock, 2 on any other failure.
  [[nodiscard]] int acquire(const std::string& path, bool exclusive, int wait_ms);
  // Lets go of the lock (nothing when none is held).
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  unsigned long long dev_ = 0, ino_ = 0;
};

}  // namespace zt
