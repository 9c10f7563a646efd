#include "print/replacement_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zt {

ReplacementFile::~ReplacementFile() { abandon(); }

bool ReplacementFile::open(const std::string& path) {
  abandon();
  path_ = path;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string name = dir + "." + base + ".XXXXXX";
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  file_ = fdopen(fd, "w+b");
  if (file_ == nullptr) {
    int e = errno;
    ::close(fd);
    unlink(name.c_str());
    errno = e;
    return false;
  }
  temp_ = name;
  return true;
}

bool ReplacementFile::rewind() {
  if (file_ == nullptr) return false;
  std::rewind(file_);
  return ftruncate(fileno(file_), 0) == 0;
}

bool ReplacementFile::commit() {
  if (file_ == nullptr) {
    errno = EBADF;
    return false;
  }
  mode_t mask = umask(0);
  umask(mask);
  bool ok = std::fflush(file_) == 0 && fchmod(fileno(file_), 0666 & ~mask) == 0 && fsync(fileno(file_)) == 0;
  int e = errno;
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    e = errno;
  }
  file_ = nullptr;
  if (ok && rename(temp_.c_str(), path_.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    unlink(temp_.c_str());
    temp_.clear();
    errno = e;
    return false;
  }
  temp_.clear();
  return true;
}

void ReplacementFile::abandon() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace zt
