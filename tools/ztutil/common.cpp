/*
 * Turns statuses, paths and file modes into the words that the ztutil commands print, and builds
 * names for extra files. fail() returns the exit status 1, so a command can end with "return
 * fail(...)".
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "platform/recmgr/btrv.h"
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

}  // namespace zt::ztutil
