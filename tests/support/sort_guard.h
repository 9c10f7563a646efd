// Holds the guard of a sort file the way another workstation's run does:
// the storage engine's guard of the sort file's path (the lock on
// "<path>.lock", or the lock on the database server).
#pragma once

#include <memory>
#include <string>

#include "platform/recmgr/data_file.h"

namespace zt::test {

class OtherRunGuard {
 public:
  explicit OtherRunGuard(const std::string& sort_path);
  ~OtherRunGuard() { release(); }
  OtherRunGuard(const OtherRunGuard&) = delete;
  OtherRunGuard& operator=(const OtherRunGuard&) = delete;

  bool held() const { return guard_ != nullptr; }
  // The other run ends.
  void release();

 private:
  std::unique_ptr<FileGuard> guard_;
};

}  // namespace zt::test
