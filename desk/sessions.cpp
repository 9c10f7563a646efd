/*
 * Keeps login sessions and failed login counts in memory, each store behind its own mutex. open()
 * issues a token, use() finds the session by it and renews its idle time, and close() ends it. For
 * logins, wait_seconds() tells how long to hold off, and failed() or succeeded() records the
 * outcome.
 */
#include "desk/sessions.h"

#include <sodium.h>

#include <algorithm>

#include "desk/desk_files.h"

namespace zt::desk {

std::string SessionStore::open(const std::string& user, const std::string& password_hash, Session* session) {
  std::string token = random_token();
  Session s{user, random_token(), password_hash, Clock::now(), Clock::now()};
  std::lock_guard<std::mutex> lock(mutex_);
  // Forget sessions that have timed out, so the table does not grow.
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    const Session& old = it->second;
    bool expired = s.created - old.last_used > idle_ || s.created - old.created > absolute_;
    it = expired ? sessions_.erase(it) : std::next(it);
  }
  sessions_[token] = s;
  *session = s;
  return token;
}

std::optional<Session> SessionStore::use(const std::string& token) {
  if (token.empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return std::nullopt;
  Clock::time_point now = Clock::now();
  // Only last_used moves on with use, so even a session in constant use ends once absolute_ has
  // passed since its creation.
  if (now - it->second.last_used > idle_ || now - it->second.created > absolute_) {
    sessions_.erase(it);
    return std::nullopt;
  }
  it->second.last_used = now;
  return it->second;
}

void SessionStore::close(const std::string& token) {
  std::lock_guard<std::mutex> lock(mutex_);
  sessions_.erase(token);
}

void LoginThrottle::count_failure(Count* c, Clock::time_point now) {
  ++c->failures;
  if (c->failures >= 3) {
    // The third failure costs 1 s, the fourth 2 s, the eleventh 256 s; from the twelfth on, 512 is
    // cut to 300. Capping the shift keeps it from overflowing.
    int shift = std::min(c->failures - 3, 9);  // 1 s .. 512 s, capped below
    int wait = std::min(1 << shift, 300);
    c->next_allowed = now + std::chrono::seconds(wait);
  }
}

int LoginThrottle::wait_seconds(const std::string& user, const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  Clock::time_point now = Clock::now(), until = now;
  if (auto it = users_.find(user); it != users_.end()) until = std::max(until, it->second.next_allowed);
  if (auto it = addresses_.find(address); it != addresses_.end()) until = std::max(until, it->second.next_allowed);
  if (until <= now) return 0;
  // Rounded up, so 0.2 s left answers 1 and 0 means no wait.
  return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(until - now).count());
}

void LoginThrottle::failed(const std::string& user, const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  Clock::time_point now = Clock::now();
  // Bounded: a flood of made-up names cannot fill the memory.
  if (users_.size() > 10000) users_.clear();
  if (addresses_.size() > 10000) addresses_.clear();
  count_failure(&users_[user], now);
  count_failure(&addresses_[address], now);
}

void LoginThrottle::succeeded(const std::string& user, const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  users_.erase(user);
  addresses_.erase(address);
}

bool same_token(const std::string& a, const std::string& b) {
  // Two empty tokens do not match, so a missing token equals nothing.
  if (a.size() != b.size() || a.empty()) return false;
  // Compares in constant time, so the duration does not show where the tokens differ.
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace zt::desk
