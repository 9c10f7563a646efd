// A command run by a benchmark as a process of its own, measured from the
// outside: its wall time, its peak resident memory (its own, RssAnon of
// /proc/<pid>/status sampled every millisecond; and ru_maxrss, which also
// counts the pages of the files it maps), and whether it ended with status
// 0.  Its standard output goes to /dev/null; standard error stays.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zt::bench {

struct MeasuredRun {
  double seconds = 0;
  long peak_kb = 0;       // resident, with the pages of the files it maps
  long peak_anon_kb = 0;  // resident memory of its own (heap, stack)
  bool ok = false;        // ended with status 0
  int status = 0;         // as waitpid gave it
};

// The process's own resident memory in kB, 0 when it cannot be read.
inline long anon_kb(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (f == nullptr) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "RssAnon: %ld kB", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

// An environment variable set to a value in the child, or unset (nullopt).
using EnvChange = std::pair<std::string, std::optional<std::string>>;

// Runs words[0] (found through PATH) with the rest as its arguments.
inline MeasuredRun run_measured(std::vector<std::string> words, const std::vector<EnvChange>& env = {}) {
  MeasuredRun r;
  std::fflush(stdout);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    for (const EnvChange& e : env) {
      if (e.second) setenv(e.first.c_str(), e.second->c_str(), 1);
      else unsetenv(e.first.c_str());
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) return r;
  struct rusage usage {};
  for (;;) {
    pid_t done = wait4(pid, &r.status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0) return r;
    r.peak_anon_kb = std::max(r.peak_anon_kb, anon_kb(pid));
    usleep(1000);
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.peak_kb = usage.ru_maxrss;
  r.ok = WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
  return r;
}

}  // namespace zt::bench
