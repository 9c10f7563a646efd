#include "print/csv_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/screen.h"
#include "print/csv_fields.h"

namespace zt {

namespace {

// Rows are written out in blocks of this size.
constexpr size_t kBlock = 64 * 1024;
// Names tried for the temporary file before giving up.
constexpr int kNameAttempts = 100;

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string failure(const char* what, const std::string& path, int err) {
  return std::string(what) + " " + path + ": " + std::strerror(err);
}

// Syncs the directory so that the rename survives a power failure.
void sync_directory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::unique_ptr<CsvFile> CsvFile::create(const std::string& target, std::string* error) {
  struct stat st;
  bool replaces_file = false;
  mode_t mode = 0;
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      *error = "Can't write the CSV file " + target + ": it is a directory";
      return nullptr;
    }
    // The replacement keeps the permissions of the file it replaces.
    if (S_ISREG(st.st_mode)) {
      replaces_file = true;
      mode = st.st_mode & 07777;
    }
  }
  static unsigned serial = 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string temp = target + "." + std::to_string(::getpid()) + "." + std::to_string(++serial) + ".tmp";
    // A new file (0666 less the umask, as any new file) or, replacing a
    // file, the permissions of the file it replaces.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (replaces_file) ::fchmod(fd, mode);
      return std::unique_ptr<CsvFile>(new CsvFile(target, std::move(temp), fd));
    }
    if (errno != EEXIST) {
      *error = failure("Can't write the CSV file", target, errno);
      return nullptr;
    }
  }
  *error = failure("Can't write the CSV file", target, EEXIST);
  return nullptr;
}

CsvFile::~CsvFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temp_.c_str());
}

void CsvFile::write_row(const std::vector<std::string>& fields) {
  assert(!committed_);
  buffer_ += csv_record(fields);
  if (buffer_.size() >= kBlock) flush_buffer();
}

void CsvFile::flush_buffer() {
  size_t done = 0;
  while (write_errno_ == 0 && done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      write_errno_ = n < 0 ? errno : EIO;
    }
  }
  buffer_.clear();
}

bool CsvFile::commit(std::string* error) {
  assert(!committed_ && fd_ >= 0);
  flush_buffer();
  if (write_errno_ == 0 && ::fsync(fd_) != 0) write_errno_ = errno;
  if (::close(fd_) != 0 && write_errno_ == 0) write_errno_ = errno;
  fd_ = -1;
  if (write_errno_ != 0) {
    *error = failure("Can't write the CSV file", target_, write_errno_);
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    *error = failure("Can't replace the CSV file", target_, errno);
    return false;
  }
  committed_ = true;
  sync_directory(directory_of(target_));
  return true;
}

std::unique_ptr<CsvFile> start_run_csv() {
  const char* path = std::getenv("ZTCSV");
  if (!path || !*path) return nullptr;
  std::string error;
  std::unique_ptr<CsvFile> file = CsvFile::create(path, &error);
  if (!file) show_error(error);
  return file;
}

void finish_run_csv(std::unique_ptr<CsvFile> file) {
  if (!file) return;
  std::string error;
  if (!file->commit(&error)) show_error(error);
}

}  // namespace zt
