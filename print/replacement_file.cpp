/*
 * The document is built in a private stdio file and handed over only at commit. The target check
 * in open decides the route: a stream target gets stream_fd_ plus an unnamed spool, any other
 * accepted target a named temporary. Commit tells them apart by stream_fd_ and closes file_
 * whether it succeeds or not, so another attempt has to begin with open. Clean-up for leftovers of
 * either route is abandon.
 */
#include "print/replacement_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/run_end/temporary_files.h"
#include "print/document_target.h"

namespace zt {

namespace {

// "report.txt" gives ".", "/report.txt" gives "/", and "/a/report.txt" gives "/a".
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

// Opens a FIFO or character device for writing without waiting for it
// (a FIFO nobody reads answers ENXIO), then makes its writes wait again.
int open_stream(const std::string& path) {
  // The run's own descriptor is written where it stands (a file the shell
  // redirected it to is appended to at its offset, never rewritten).
  if (int named = named_descriptor(path); named >= 0) return fcntl(named, F_DUPFD_CLOEXEC, 3);
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  // The descriptor is examined, not the path, so the answer is about the very thing that was
  // opened.
  struct stat st;
  if (fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
    // Something else was put there since it was examined.
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// A write may take only part: if 4 of 10 bytes go out, the loop goes on with the remaining 6. An
// interrupted call is repeated, and a write of zero bytes becomes EIO so that the loop cannot
// spin.
bool write_all(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

ReplacementFile::~ReplacementFile() { abandon(); }

bool ReplacementFile::fail(int err) {
  error_ = std::strerror(err != 0 ? err : EIO);
  errno = err;
  return false;
}

bool ReplacementFile::open(const std::string& path) {
  abandon();
  path_ = path;
  rename_failed_ = false;
  keep_mode_ = false;
  error_.clear();
  TargetCheck target = check_document_target(path);
  if (target.use == TargetUse::kRefuse) {
    error_ = target.refusal;
    errno = EINVAL;
    return false;
  }
  if (target.use == TargetUse::kStream) {
    stream_fd_ = open_stream(path);
    if (stream_fd_ < 0) {
      if (errno == ENXIO) {
        error_ = "no program reads the FIFO";
        return false;
      }
      return fail(errno);
    }
    file_ = std::tmpfile();
    if (file_ == nullptr) {
      int e = errno;
      ::close(stream_fd_);
      stream_fd_ = -1;
      return fail(e);
    }
    return true;
  }
  keep_mode_ = target.exists;
  mode_ = target.mode;
  size_t slash = path.rfind('/');
  // The directory keeps its slash: "/a/r.txt" becomes "/a/.r.txt.XXXXXX". Staying in the target's
  // directory matters because rename cannot cross file systems.
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // mkostemp creates the name new (O_EXCL), so nothing planted there is
  // followed or reused.
  std::string name = dir + "." + base + ".XXXXXX";
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return fail(errno);
  temp_slot_ = remember_temporary_file(name);
  temp_ = name;
  file_ = fdopen(fd, "w+b");
  if (file_ == nullptr) {
    int e = errno;
    ::close(fd);
    abandon();
    return fail(e);
  }
  return true;
}

bool ReplacementFile::rewind() {
  if (file_ == nullptr) return false;
  // Rewinding first flushes what stdio still buffers; after the truncation those old bytes would
  // land in the emptied file.
  std::rewind(file_);
  if (ftruncate(fileno(file_), 0) != 0) return fail(errno);
  return true;
}

bool ReplacementFile::commit() {
  if (file_ == nullptr) return fail(EBADF);
  return stream_fd_ >= 0 ? commit_stream() : commit_replacement();
}

bool ReplacementFile::commit_stream() {
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  int e = ok ? 0 : (errno != 0 ? errno : EIO);
  if (ok) {
    std::rewind(file_);
    char buf[65536];
    size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof buf, file_)) > 0) {
      if (!write_all(stream_fd_, buf, n)) {
        ok = false;
        e = errno;
      }
    }
    if (ok && std::ferror(file_)) {
      ok = false;
      e = EIO;
    }
  }
  std::fclose(file_);
  file_ = nullptr;
  // An interrupted close is not counted as a failure, since the data has already been written.
  if (::close(stream_fd_) != 0 && ok && errno != EINTR) {
    ok = false;
    e = errno;
  }
  stream_fd_ = -1;
  return ok ? true : fail(e);
}

bool ReplacementFile::commit_replacement() {
  mode_t mode = mode_;
  if (!keep_mode_) {
    // The mask can only be read by setting it, so it is put back at once. With mask 022 a new
    // document gets 0644 in place of mkostemp's 0600.
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  errno = 0;
  // Flushing comes before fsync, which sees only what has left the stdio buffer, and both come
  // before the rename, so the path never names a half-written file.
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_) && fchmod(fileno(file_), mode) == 0 &&
            fsync(fileno(file_)) == 0;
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
    abandon();
    return fail(e);
  }
  // The temporary name is gone after the rename; clearing it keeps a later abandon from unlinking
  // it.
  forget_temporary_file(temp_slot_);
  temp_slot_ = -1;
  temp_.clear();
  sync_directory(directory_of(path_));
  return true;
}

void ReplacementFile::abandon() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (stream_fd_ >= 0) {
    ::close(stream_fd_);
    stream_fd_ = -1;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
  forget_temporary_file(temp_slot_);
  temp_slot_ = -1;
}

}  // namespace zt
