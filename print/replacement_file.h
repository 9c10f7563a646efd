// A new file written beside a path and put in its place in one step, so
// that the path always holds either the old content or the whole new one.
#pragma once

#include <cstdio>
#include <string>

namespace zt {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the new file in the path's directory.  False with errno.
  bool open(const std::string& path);
  bool is_open() const { return file_ != nullptr; }
  std::FILE* file() { return file_; }
  // Empties the new file to write it again.
  bool rewind();
  // Writes the new file out and renames it over the path (with the
  // permissions a new file gets).  False with errno; the new file is then
  // removed.
  bool commit();
  // Removes the new file; the path keeps what it had.
  void abandon();

 private:
  std::string path_;
  std::string temp_;
  std::FILE* file_ = nullptr;
};

}  // namespace zt
