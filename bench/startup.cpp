// Start-up of the programs: each binary run with --version, which answers
// before any file, screen or port is touched, so the time is the process
// start itself (the dynamic loader mapping and binding the shared
// libraries, the page faults of that) plus one line of output.
//
// For each binary: the median and the best of 50 runs in milliseconds, and
// the shared libraries the dynamic loader brings in for it.
//
// Usage: bench_startup [runs]
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "package_programs.h"  // the build's list of programs

extern char** environ;

namespace {

// The package's programs, as the build lists them.
const auto& kBinaries = zt::kPackagePrograms;

// One run of `path --version`, its output to /dev/null; seconds, or -1.
double run_once(const std::string& path, const std::vector<char*>& env) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--version"), nullptr};
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, const_cast<char**>(env.data()));
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The shared libraries the dynamic loader maps for `path` (ldd's lines
// with a "=>", the vDSO and the loader itself left out).
int libraries_of(const std::string& path) {
  std::string command = "ldd '" + path + "' 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  int n = 0;
  char line[1024];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    if (std::string(line).find("=>") != std::string::npos) ++n;
  }
  pclose(p);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  // A plain environment, as a workstation's: nothing that changes loading.
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("LD_", 0) != 0) env.push_back(*e);
  }
  env.push_back(nullptr);
  std::printf("start-up: --version, %d runs each\n", runs);
  std::printf("  %-12s %10s %10s %10s\n", "program", "median ms", "best ms", "libraries");
  for (const char* name : kBinaries) {
    const std::string path = std::string(ZT_BIN_DIR) + "/" + name;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      double t = run_once(path, env);
      if (t < 0) {
        std::printf("  %-12s failed to run\n", name);
        return 1;
      }
      times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    std::printf("  %-12s %10.2f %10.2f %10d\n", name, times[times.size() / 2] * 1000, times.front() * 1000,
                libraries_of(path));
  }
  return 0;
}
