/*
 * Runs one program to its end through posix_spawnp, with the parent's signal handling changed only
 * around the run and restored whether or not the start succeeded.
 */
#include "platform/child/child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace zt {

int run_child(const char* program, const std::vector<std::string>& args, int inherit_fd,
              int* exit_status) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  if (inherit_fd >= 0) {
    int flags = fcntl(inherit_fd, F_GETFD);
    if (flags < 0) return errno;
    fcntl(inherit_fd, F_SETFD, flags & ~FD_CLOEXEC);
  }

  struct sigaction ignore{}, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Ignored signals stay ignored across exec, so without this reset the child would inherit the
  // parent's SIG_IGN and Ctrl-C would not end it.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  pid_t pid;
  int rc = posix_spawnp(&pid, program, nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc == 0) {
    int status = 0;
    // A signal caught by the parent can interrupt the wait; giving up then would leave the child
    // unreaped and report status 0.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by SIGKILL (9) gives 137.
    if (exit_status)
      *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  if (inherit_fd >= 0) {
    int flags = fcntl(inherit_fd, F_GETFD);
    if (flags >= 0) fcntl(inherit_fd, F_SETFD, flags | FD_CLOEXEC);
  }
  return rc;
}

}  // namespace zt
