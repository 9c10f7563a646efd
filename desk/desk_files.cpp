/*
 * Writes, reads and names files of the data folder. replace_file completes a new file under a
 * random name beside the target and then renames it, so a reader finds the old text or the new
 * one, not a part. random_hex supplies that name as well as the tokens and ids. File errors come
 * back as false, but a missing random source ends the process.
 */
#include "desk/desk_files.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zt::desk {

namespace {

std::string hex(const unsigned char* bytes, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::string random_hex(size_t bytes) {
  static const bool ready = sodium_init() >= 0;
  if (!ready) std::abort();  // no source of random numbers: nothing safe to hand out
  // Room for 64 bytes; the callers here ask for 6, 16 and 32.
  unsigned char buf[64];
  randombytes_buf(buf, bytes);
  return hex(buf, bytes);
}

}  // namespace

bool replace_file(const std::string& path, const std::string& text, std::string* error, bool durable) {
  std::string tmp = path + ".new-" + random_hex(6);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *error = tmp + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  int err = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 may leave errno unset, so EIO stands in for it.
      err = errno ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The sync must come before the rename, or a crash could leave the name on a file whose content
  // never reached the disk.
  if (err == 0 && durable && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(tmp.c_str());
    *error = path + ": " + std::strerror(err);
    return false;
  }
  return true;
}

bool read_file(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  // Only the input is checked: copying an empty file sets the fail bit of `s`, which is no error
  // here.
  return !in.bad();
}

bool ensure_private_dir(const std::string& path, std::string* error) {
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  struct stat st {};
  if (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  *error = path + ": " + (errno == EEXIST ? std::string("not a folder") : std::strerror(errno));
  return false;
}

std::string random_token() { return random_hex(32); }
std::string random_id() { return random_hex(16); }

bool is_hex_id(const std::string& text, size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace zt::desk
