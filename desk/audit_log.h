// The desk's audit log ("audit.log" in its data folder, mode 0600): one
// line for every login, failed login, logout, run, refusal and user change,
//   2027-01-02T14:05:09Z login user=demo address=127.0.0.1
// Values are written so that no request can start a line of its own: any
// character outside printable ASCII, a blank, '=' or '\' is written as \xHH.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zt::desk {

class AuditLog {
 public:
  explicit AuditLog(std::string path) : path_(std::move(path)) {}
  // Appends one line: the time (UTC), the event, then name=value pairs.
  // False when the line could not be written.
  bool write(const std::string& event, const std::vector<std::pair<std::string, std::string>>& fields);
  const std::string& path() const { return path_; }

 private:
  std::mutex mutex_;
  std::string path_;
};

// The value as the log writes it.
std::string audit_value(const std::string& value);

}  // namespace zt::desk
