// A new file written beside a path and put in its place in one step, so
// that the path always holds either the old content or the whole new one.
// The new file is created under a name of its own in the path's directory
// (never through a symbolic link); a regular file it replaces keeps its
// permissions, otherwise it gets those of any new file.  A file never
// committed is removed, and the path keeps what it had.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace zt {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the new file in the path's directory.  False with errno
  // (EISDIR when the path is a directory).
  bool open(const std::string& path);
  bool is_open() const { return file_ != nullptr; }
  std::FILE* file() { return file_; }
  // The new file's own path while it is open.
  const std::string& temporary_path() const { return temp_; }
  // Empties the new file to write it again.
  bool rewind();
  // Writes the new file out, syncs it and renames it over the path, then
  // syncs the directory.  False with errno; the new file is then removed,
  // and rename_failed() tells whether the content was written out whole
  // and only the rename did not happen.
  bool commit();
  bool rename_failed() const { return rename_failed_; }
  // Removes the new file; the path keeps what it had.
  void abandon();

 private:
  std::string path_;
  std::string temp_;
  std::FILE* file_ = nullptr;
  bool keep_mode_ = false;  // the path is a regular file whose mode stays
  mode_t mode_ = 0;
  bool rename_failed_ = false;
};

}  // namespace zt
