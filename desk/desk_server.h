// The desk's HTTP server: the pages, their scripts and styles, the JSON API
// under /api and the runs' documents, with sessions, CSRF tokens, login
// throttling, rights per report and location, and the security headers.
#pragma once

#include <memory>
#include <string>

namespace zt::desk {

struct DeskConfig {
  std::string firm_dir;      // absolute
  std::string data_dir;      // absolute
  std::string programs_dir;  // absolute
  std::string host = "127.0.0.1";
  int port = 8480;           // 0: any free port
  std::string socket_path;   // when set: a Unix socket instead of host:port
  std::string tls_cert, tls_key;
  int max_runs = 2;
  int time_limit_seconds = 600;
  int keep_days = 90;
  int idle_minutes = 30;
  int session_hours = 12;
};

// Runs the desk until SIGINT, SIGTERM or SIGHUP.  Answers the exit status:
// 0 after a signal, 1 when it could not start (the reason on standard error).
int serve_desk(const DeskConfig& config);

}  // namespace zt::desk
