// Logged-in sessions: a random token in an HttpOnly cookie, a CSRF token
// that every later POST sends back, an idle and an absolute time-out.
// Sessions live in the desk's memory only: a restart logs everyone out.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zt::desk {

using Clock = std::chrono::steady_clock;

struct Session {
  std::string user;
  std::string csrf;
  std::string password_hash;  // the user's at login: a new password ends the session
  Clock::time_point created;
  Clock::time_point last_used;
};

class SessionStore {
 public:
  SessionStore(std::chrono::seconds idle, std::chrono::seconds absolute) : idle_(idle), absolute_(absolute) {}

  // A new session for the user; answers its token.
  std::string open(const std::string& user, const std::string& password_hash, Session* session);
  // The session of the token, when it exists and has not timed out; its
  // idle time starts again.  A timed-out session is forgotten.
  std::optional<Session> use(const std::string& token);
  void close(const std::string& token);

 private:
  std::mutex mutex_;
  std::chrono::seconds idle_, absolute_;
  std::map<std::string, Session> sessions_;
};

// Failed logins slow further attempts, counted per user name and per
// address: after three failures in a row each new attempt must wait, twice
// as long after each further failure (1 s, 2 s, 4 s ... up to 5 minutes).
// A successful login clears the user's count and the address's.
class LoginThrottle {
 public:
  // Seconds to wait before the next attempt for this user from this
  // address is taken (0: now).
  int wait_seconds(const std::string& user, const std::string& address);
  void failed(const std::string& user, const std::string& address);
  void succeeded(const std::string& user, const std::string& address);

 private:
  struct Count {
    int failures = 0;
    Clock::time_point next_allowed{};
  };
  void count_failure(Count* c, Clock::time_point now);
  std::mutex mutex_;
  std::map<std::string, Count> users_, addresses_;
};

// Constant-time comparison of two tokens.
bool same_token(const std::string& a, const std::string& b);

}  // namespace zt::desk
