// A document written to its target in one step, so that the target always
// holds either what it had or the whole new document, by the rule of
// print/document_target.h: a new or regular file is replaced by a new file
// created beside it under a name of its own (never through a symbolic
// link) and renamed over it at commit, keeping a replaced file's
// permissions; a FIFO or a character device receives the whole document
// at commit, written straight into it; anything else is refused at open.
// A document never committed leaves the target as it was and no temporary
// file, also when the run ends by exit or by SIGINT, SIGTERM or SIGHUP
// (platform/run_end/temporary_files.h).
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

  // Examines the target and opens the new document's file: beside the
  // path, or a spool file for a stream, which is opened now (a FIFO
  // nobody reads fails here).  False with error() set.
  bool open(const std::string& path);
  bool is_open() const { return file_ != nullptr; }
  std::FILE* file() { return file_; }
  // The new file's own path beside the target while it is open; empty for
  // a stream.
  const std::string& temporary_path() const { return temp_; }
  // Empties the new document to write it again.
  bool rewind();
  // Writes the document out: syncs the new file and renames it over the
  // path, then syncs the directory; or copies it into the stream.  False
  // with error() set; the new file is then removed, and rename_failed()
  // tells whether the content was written out whole and only the rename
  // did not happen.
  bool commit();
  bool rename_failed() const { return rename_failed_; }
  // Removes the new file; the target keeps what it had.
  void abandon();
  // Why the last open or commit failed: "it is a directory", or the
  // system's text for the error number.
  const std::string& error() const { return error_; }

 private:
  bool fail(int err);
  bool commit_stream();
  bool commit_replacement();

  std::string path_;
  std::string temp_;
  int temp_slot_ = -1;
  std::FILE* file_ = nullptr;
  int stream_fd_ = -1;      // the FIFO or device, for a stream target
  bool keep_mode_ = false;  // the path is a regular file whose mode stays
  mode_t mode_ = 0;
  bool rename_failed_ = false;
  std::string error_;
};

}  // namespace zt
