#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/data_file.h"
#include "platform/recmgr/pq_library.h"
#include "tools/ztutil/ztutil.h"
#include "util/status_words.h"

namespace zt::ztutil {

std::string status_words(int status) {
  std::string words = "status " + std::to_string(status) + status_in_words(status);
  // No server is reached without its client library: the engineer is told
  // which library is missing rather than left to look at the server.
  if (status == kStatusServerUnreachable && !pq_library().failure().empty()) {
    words += "; " + pq_library().failure();
  }
  return words;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "ztutil: %s\n", message.c_str());
  return 1;
}

// "data/zt1" gives "zt1"; a path that ends in a slash gives an empty string.
std::string kind_of_path(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only builds the name, creating nothing. "data/zt1" with "new" gives "data/.zt1.new-PID-"
// followed by the counter and a random number, so names differ between processes and between
// calls.
std::string name_beside(const std::string& path, const char* what) {
  static unsigned counter = 0;
  std::random_device random;
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return dir + "." + kind_of_path(path) + "." + what + "-" + std::to_string(getpid()) + "-" +
         std::to_string(++counter) + std::to_string(random() % 1000000);
}

std::string kind_of_node(unsigned mode) {
  // A symbolic link is recognized only in a mode from lstat, since stat follows the link.
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISREG(mode)) return "a regular file";
  return "not a regular file";
}

std::string refusal_of_target(const std::string& seq_path, const char* what, const char* nothing, unsigned* mode,
                              bool* exists) {
  // A data file on the database server has a path too: a sequential file
  // there would pass for it.
  bool data_file = false;
  if (data_on_server() && data_file_exists(seq_path, &data_file) == 0 && data_file)
    return seq_path + " is a data file, not " + what + "; " + nothing;
  struct stat st;
  if (::lstat(seq_path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return "cannot write " + seq_path + ": " + std::strerror(errno);
  }
  if (!S_ISREG(st.st_mode))
    return seq_path + " is " + kind_of_node(st.st_mode) + ", not " + what + "; " + nothing;
  // A data file begins like every SQLite database; overwriting one would
  // destroy a firm's records.
  char head[16] = {};
  int fd = ::open(seq_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd >= 0) {
    ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    if (n == static_cast<ssize_t>(sizeof head) && std::memcmp(head, "SQLite format 3", 16) == 0)
      return seq_path + " is a data file, not " + what + "; " + nothing;
  }
  *mode = st.st_mode & 07777;
  *exists = true;
  return {};
}

}  // namespace zt::ztutil
