// Holds the guard of a sort file the way another workstation's run does:
// the lock on "<path>.lock", or, when the firm's files are on the database
// server, the lock on the server named by the sort file's path.
#pragma once

#include <memory>
#include <string>

#include "platform/recmgr/server_lock.h"

namespace zt::test {

class OtherRunGuard {
 public:
  explicit OtherRunGuard(const std::string& sort_path);
  ~OtherRunGuard() { release(); }
  OtherRunGuard(const OtherRunGuard&) = delete;
  OtherRunGuard& operator=(const OtherRunGuard&) = delete;

  bool held() const { return fd_ >= 0 || server_ != nullptr; }
  // The other run ends.
  void release();

 private:
  int fd_ = -1;
  std::unique_ptr<ServerLock> server_;
};

}  // namespace zt::test
