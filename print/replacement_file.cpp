/*
 * Writes new content to a temporary file in the target's directory and renames it over the target.
 * open records the target's mode, the caller writes through file(), and commit flushes, sets the
 * mode, syncs, closes and renames, in that order. When commit fails the temporary file is gone, so
 * another attempt starts with open.
 */
#include "print/replacement_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zt {

namespace {

// "out/a.txt" gives "out", "a.txt" gives "." and "/a.txt" gives "/".
std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Syncs the directory so that the rename survives a power failure.
void sync_directory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

ReplacementFile::~ReplacementFile() { abandon(); }

bool ReplacementFile::open(const std::string& path) {
  abandon();
  path_ = path;
  rename_failed_ = false;
  keep_mode_ = false;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return false;
    }
    // lstat looks at a symbolic link itself, so a link's mode is not carried over.
    keep_mode_ = S_ISREG(st.st_mode);
    mode_ = st.st_mode & 07777;
  }
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // mkostemp creates the name new (O_EXCL), so nothing planted there is
  // followed or reused.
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
  mode_t mode = mode_;
  if (!keep_mode_) {
    // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives 0666
    // & ~022 = 0644.
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_) && fchmod(fileno(file_), mode) == 0 &&
            fsync(fileno(file_)) == 0;
  // A failure that left errno at 0 is reported as EIO; e holds the value across the fclose and
  // unlink below.
  int e = ok || errno != 0 ? errno : EIO;
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    e = errno;
  }
  file_ = nullptr;
  if (ok && rename(temp_.c_str(), path_.c_str()) != 0) {
    ok = false;
    rename_failed_ = true;
    e = errno;
  }
  if (!ok) {
    unlink(temp_.c_str());
    temp_.clear();
    errno = e;
    return false;
  }
  temp_.clear();
  sync_directory(directory_of(path_));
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
