// ztutil save FILE SEQFILE [KEY]
//
// The records in the order they are stored, which is the order they went
// in (so that a load elsewhere gives duplicates of every key their order
// back), or in the order of KEY.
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
  int key = kStoredOrder;
  if (args.size() == 3) {
    char* end = nullptr;
    long k = std::strtol(args[2].c_str(), &end, 10);
    if (args[2].empty() || *end != '\0' || k < 0 || k > 118) return fail("KEY must be a key number, not \"" + args[2] + "\"");
    key = static_cast<int>(k);
  }
  mode_t mode = 0;
  bool replacing = false;
  if (std::string refused = refusal_of_target(seq_path, "a sequential file", "nothing saved", &mode, &replacing);
      !refused.empty())
    return fail(refused);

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
    return fail("cannot read " + path + (key == kStoredOrder ? std::string() : " by key " + std::to_string(key)) + ": " +
                status_words(status));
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
