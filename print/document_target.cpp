/*
 * Sorts a path into stream, replace or refuse by a fixed order of questions. Names of open
 * descriptors are settled first, then data files on the server, then what lstat finds on the disk.
 * The content is looked at last, once the path is known to be a regular file.
 */
#include "print/document_target.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/recmgr/data_file.h"

namespace zt {

namespace {

TargetCheck refuse(std::string why) {
  TargetCheck c;
  c.use = TargetUse::kRefuse;
  c.refusal = std::move(why);
  return c;
}

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISLNK(mode)) return "it is a symbolic link";
  if (S_ISBLK(mode)) return "it is a block device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a regular file";
}

constexpr const char* kDataFile = "it is a data file of the package";

}  // namespace

bool is_sqlite_file(const std::string& path) {
  char head[16] = {};
  // O_NONBLOCK keeps the open from waiting for a writer on a FIFO; O_NOCTTY keeps a terminal from
  // becoming the controlling one.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  // The 16 bytes are the 15 characters and the literal's closing NUL; a shorter file is no match.
  return n == static_cast<ssize_t>(sizeof head) && std::memcmp(head, "SQLite format 3", 16) == 0;
}

int named_descriptor(const std::string& path) {
  int fd = -1;
  if (path == "/dev/stdout") {
    fd = 1;
  } else if (path == "/dev/stderr") {
    fd = 2;
  } else {
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
      const size_t n = std::strlen(prefix);
      // At most six digits pass, so stoi cannot overflow: /dev/fd/12 has n = 8 and gives 12.
      if (path.compare(0, n, prefix) != 0 || path.size() == n || path.size() > n + 6) continue;
      if (path.find_first_not_of("0123456789", n) != std::string::npos) continue;
      fd = std::stoi(path.substr(n));
    }
  }
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) return -1;
  return fd;
}

TargetCheck check_document_target(const std::string& path) {
  if (named_descriptor(path) >= 0) {
    TargetCheck c;
    c.use = TargetUse::kStream;
    return c;
  }
  // On the server a data file has a path too, whatever is on the disk.
  bool on_server = false;
  if (data_on_server() && data_file_exists(path, &on_server) == 0 && on_server) return refuse(kDataFile);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    // A missing parent directory gives ENOENT too, so it shows only when the file is created.
    if (errno == ENOENT) return TargetCheck{};
    return refuse(std::strerror(errno));
  }
  if (S_ISLNK(st.st_mode)) {
    // A link to a stream (/dev/stdout) replaces nothing; any other link
    // would put the document somewhere the path does not say.
    struct stat to;
    // stat follows the link; on a dangling one it fails, and the link is refused.
    if (::stat(path.c_str(), &to) == 0 && (S_ISFIFO(to.st_mode) || S_ISCHR(to.st_mode))) {
      TargetCheck c;
      c.use = TargetUse::kStream;
      return c;
    }
    TargetCheck c = refuse(kind_of(st.st_mode));
    c.symlink = true;
    return c;
  }
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    TargetCheck c;
    c.use = TargetUse::kStream;
    return c;
  }
  if (!S_ISREG(st.st_mode)) return refuse(kind_of(st.st_mode));
  if (is_sqlite_file(path)) return refuse(kDataFile);
  TargetCheck c;
  c.exists = true;
  // Drops the file type bits: 0100644 becomes 0644.
  c.mode = st.st_mode & 07777;
  return c;
}

}  // namespace zt
