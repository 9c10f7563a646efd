// What stands at the path of a document target (a pdf: or text: port's
// file, the CSV file, a file port that creates its file), and so how a
// document may go there:
//
//   nothing, or a regular file that is no data file of the package:
//       written beside it under a temporary name and renamed over it;
//   a FIFO or a character device (also through a symbolic link), or an
//   open descriptor of the run named as /dev/stdout, /dev/stderr,
//   /dev/fd/N or /proc/self/fd/N (whatever it is open on, a file the
//   shell redirected it to included): written straight into, never
//   replaced;
//   a directory, a symbolic link to anything else, a block device, a
//   socket, or a data file of the package (an SQLite data file at the
//   path, or with ZTSERVER a data file of that path on the server):
//       refused, before anything is written.
#pragma once

#include <sys/types.h>

#include <string>

namespace zt {

enum class TargetUse { kReplace, kStream, kRefuse };

struct TargetCheck {
  TargetUse use = TargetUse::kReplace;
  // kReplace: whether a regular file stands there, and its permissions.
  bool exists = false;
  mode_t mode = 0;
  // kRefuse: why, as the end of a sentence naming the path ("it is a
  // directory"), or the system's text when the path cannot be examined.
  std::string refusal;
  bool symlink = false;  // refused because the path is a symbolic link
};

TargetCheck check_document_target(const std::string& path);

// The descriptor that `path` names when it is /dev/stdout, /dev/stderr,
// /dev/fd/N or /proc/self/fd/N and that descriptor is open; else -1.
int named_descriptor(const std::string& path);

// True when the regular file at `path` begins as every SQLite database,
// and so as the package's data files on disk do (a symbolic link is
// followed).
bool is_sqlite_file(const std::string& path);

}  // namespace zt
