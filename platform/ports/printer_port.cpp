#include "platform/ports/printer_port.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

extern char** environ;

namespace zt {

namespace {

const char* const kPortVariables[kPortCount] = {"ZTLPT1", "ZTLPT2", "ZTLPT3"};
const char* const kPortDevices[kPortCount] = {"/dev/lp0", "/dev/lp1", "/dev/lp2"};

void sleep_ms(int ms) {
  struct timespec ts = {0, ms * 1000000L};
  nanosleep(&ts, nullptr);
}

// Starts /bin/sh -c `command` with its standard input on a new pipe and
// its standard output on /dev/null (so that a command's chatter does not
// land on the screen).  Returns the pipe's write end, or -1 with errno.
int spawn_command(const std::string& command, pid_t* child) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The printing side ignores SIGPIPE; the command gets the usual default.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  char sh[] = "/bin/sh";
  char dash_c[] = "-c";
  std::string text = command;
  char* argv[] = {sh, dash_c, text.data(), nullptr};
  int rc = posix_spawn(child, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    errno = rc;
    return -1;
  }
  return fds[1];
}

}  // namespace

PortTarget port_target(int port) {
  if (port < 0 || port >= kPortCount) port = 0;
  PortTarget t;
  const char* value = std::getenv(kPortVariables[port]);
  if (value == nullptr) {
    // A device that is not there is a fault, never a new file in /dev.
    t.spec = kPortDevices[port];
    t.create = false;
  } else if (value[0] == '|') {
    t.command = true;
    t.spec = value + 1;
  } else {
    t.spec = value;
  }
  return t;
}

PrinterPort::PrinterPort(int port) : port_(port) {}

PrinterPort::~PrinterPort() {
  close_fd(true);
  reap_children();
}

bool PrinterPort::open_port() {
  reap_children();
  PortTarget t = port_target(port_);
  is_command_ = t.command;
  sent_.clear();
  if (t.command) {
    // A command that ends early must show as a fault, not kill us.
    signal(SIGPIPE, SIG_IGN);
    fd_ = spawn_command(t.spec, &child_);
    if (fd_ < 0) return fault(errno);
    int size = fcntl(fd_, F_GETPIPE_SZ);
    pipe_capacity_ = size > 0 ? static_cast<size_t>(size) : 65536;
    return true;
  }
  int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;
  if (t.create) flags |= O_CREAT;
  fd_ = ::open(t.spec.c_str(), flags, 0666);
  if (fd_ < 0) return fault(errno);
  return true;
}

bool PrinterPort::flush() {
  if (pending_.empty()) return true;
  if (fd_ < 0 && !open_port()) return false;
  size_t done = 0;
  while (done < pending_.size()) {
    ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      if (is_command_) remember_sent(pending_.data(), done);
      pending_.erase(0, done);
      return fault(err);
    }
    done += static_cast<size_t>(n);
  }
  if (is_command_) remember_sent(pending_.data(), done);
  pending_.clear();
  return true;
}

bool PrinterPort::close() {
  if (!flush()) return false;
  if (fd_ < 0) return true;
  if (is_command_) {
    // Wait until the command has read everything, or has ended.
    int pause = 1;
    for (;;) {
      int unread = 0;
      if (ioctl(fd_, FIONREAD, &unread) != 0 || unread <= 0) break;
      int status;
      if (waitpid(child_, &status, WNOHANG) == child_) {
        child_ = -1;
        return fault(EPIPE);
      }
      sleep_ms(pause);
      pause = std::min(pause * 2, 20);
    }
  }
  close_fd(true);
  return true;
}

void PrinterPort::discard() {
  pending_.clear();
  sent_.clear();
  close_fd(false);
}

bool PrinterPort::fault(int err) {
  fault_errno_ = err;
  if (is_command_ && fd_ >= 0) take_back_unread();
  close_fd(false);
  return false;
}

void PrinterPort::take_back_unread() {
  int unread = 0;
  if (ioctl(fd_, FIONREAD, &unread) != 0 || unread <= 0) return;
  size_t n = std::min(static_cast<size_t>(unread), sent_.size());
  pending_.insert(0, sent_, sent_.size() - n, n);
  sent_.clear();
}

void PrinterPort::remember_sent(const char* data, size_t n) {
  if (pipe_capacity_ == 0) return;
  if (n >= pipe_capacity_) {
    sent_.assign(data + n - pipe_capacity_, pipe_capacity_);
    return;
  }
  sent_.append(data, n);
  // Trim in large steps so that remembering stays cheap.
  if (sent_.size() > 2 * pipe_capacity_) sent_.erase(0, sent_.size() - pipe_capacity_);
}

void PrinterPort::close_fd(bool wait_child) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (child_ > 0) {
    // With its input closed the command normally finishes; after a fault
    // one that keeps running is collected later instead of waited for.
    int status;
    pid_t r;
    do {
      r = waitpid(child_, &status, wait_child ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) unreaped_.push_back(child_);
    child_ = -1;
  }
}

void PrinterPort::reap_children() {
  for (size_t i = 0; i < unreaped_.size();) {
    int status;
    if (waitpid(unreaped_[i], &status, WNOHANG) != 0) {
      unreaped_.erase(unreaped_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

}  // namespace zt
