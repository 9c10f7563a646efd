// ztutil save FILE SEQFILE [KEY]
//
// The sequential file is written to a temporary file of its own beside the
// target, created exclusively and never through a symbolic link, and then
// renamed over the target, so that a failed save leaves the target as it
// was.  The target is a new file or a regular file that is not one of the
// package's data files; anything else (a directory, a device, a symbolic
// link, a data file) is refused before anything is written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/package_files.h"
#include "platform/recmgr/data_file.h"
#include "tools/ztutil/seqfile.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

namespace {

// Why the target may not be written ("" when it may); `*mode` gets the
// permissions of a file it replaces, `*exists` whether there is one.
std::string refusal_of_target(const std::string& seq_path, mode_t* mode, bool* exists) {
  // A data file on the database server has a path too: a sequential file
  // there would pass for it.
  bool data_file = false;
  if (data_on_server() && data_file_exists(seq_path, &data_file) == 0 && data_file)
    return seq_path + " is a data file, not a sequential file; nothing saved";
  struct stat st;
  if (::lstat(seq_path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return "cannot write " + seq_path + ": " + std::strerror(errno);
  }
  if (!S_ISREG(st.st_mode))
    return seq_path + " is " + kind_of_node(st.st_mode) + ", not a sequential file; nothing saved";
  // A data file begins like every SQLite database; overwriting one would
  // destroy a firm's records.
  char head[16] = {};
  int fd = ::open(seq_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd >= 0) {
    ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    if (n == static_cast<ssize_t>(sizeof head) && std::memcmp(head, "SQLite format 3", 16) == 0)
      return seq_path + " is a data file, not a sequential file; nothing saved";
  }
  *mode = st.st_mode & 07777;
  *exists = true;
  return {};
}

// The temporary file beside the target, made exclusively (an existing name,
// a symbolic link planted there included, is never opened): its
// descriptor, or -1 with errno set.
int create_temporary(const std::string& seq_path, std::string* tmp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *tmp = name_beside(seq_path, "save");
    int fd = ::open(tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes the bytes whole; false on any failure (errno set).
bool write_all(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int cmd_save(const Args& args) {
  if (args.size() < 2 || args.size() > 3) return fail("usage: ztutil save FILE SEQFILE [KEY]");
  const std::string& path = args[0];
  const std::string& seq_path = args[1];
  int key = 0;
  if (args.size() == 3) {
    char* end = nullptr;
    long k = std::strtol(args[2].c_str(), &end, 10);
    if (args[2].empty() || *end != '\0' || k < 0 || k > 118) return fail("KEY must be a key number, not \"" + args[2] + "\"");
    key = static_cast<int>(k);
  }
  mode_t mode = 0;
  bool replacing = false;
  if (std::string refused = refusal_of_target(seq_path, &mode, &replacing); !refused.empty()) return fail(refused);

  std::string tmp;
  int fd = create_temporary(seq_path, &tmp);
  if (fd < 0) return fail("cannot write beside " + seq_path + ": " + std::strerror(errno));
  if (replacing) ::fchmod(fd, mode);  // the replaced file's permissions stay
  size_t count = 0;
  bool written = true;
  int write_error = 0;
  std::string block;
  auto flush = [&] {
    if (written && !write_all(fd, block)) {
      written = false;
      write_error = errno;
    }
    block.clear();
  };
  int status = read_records(path, key, [&](std::string_view rec) {
    block += seq_record(rec);
    if (block.size() >= 64 * 1024) flush();
    ++count;
  });
  flush();
  if (written && ::fsync(fd) != 0) {
    written = false;
    write_error = errno;
  }
  if (::close(fd) != 0 && written) {
    written = false;
    write_error = errno;
  }
  if (status != 0) {
    ::unlink(tmp.c_str());
    return fail("cannot read " + path + " by key " + std::to_string(key) + ": " + status_words(status));
  }
  // rename() replaces the name itself: a link put at the target meanwhile is
  // replaced, never followed.
  if (!written || ::rename(tmp.c_str(), seq_path.c_str()) != 0) {
    if (written) write_error = errno;
    ::unlink(tmp.c_str());
    return fail("cannot write " + seq_path + ": " + std::strerror(write_error) + "; nothing saved");
  }
  std::printf("saved %zu records of %s to %s\n", count, path.c_str(), seq_path.c_str());
  return 0;
}

}  // namespace zt::ztutil
