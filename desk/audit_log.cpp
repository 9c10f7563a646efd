/*
 * Turns an event and its fields into one escaped line and appends it to the log. The line is
 * complete before the mutex is taken, and the file is opened anew for each line, so the lock
 * covers just the open, the write and the close.
 */
#include "desk/audit_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace zt::desk {

std::string audit_value(const std::string& value) {
  std::string out;
  for (unsigned char c : value) {
    if (c > ' ' && c < 0x7f && c != '=' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  // The limit counts escaped characters: 100 line feeds become 400 characters and are cut to 300
  // plus "...".
  if (out.size() > 300) out = out.substr(0, 300) + "...";
  return out;
}

bool AuditLog::write(const std::string& event, const std::vector<std::pair<std::string, std::string>>& fields) {
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  std::string line = std::string(stamp) + " " + audit_value(event);
  for (const auto& [name, value] : fields) line += " " + name + "=" + audit_value(value);
  line += "\n";
  std::lock_guard<std::mutex> lock(mutex_);
  int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return ok;
}

}  // namespace zt::desk
