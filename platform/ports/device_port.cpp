#include "platform/ports/device_port.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

extern char** environ;

namespace zt {

namespace {

// What is kept of a command's error output: enough for its last lines.
constexpr size_t kErrorTail = 4096;
// How long a command that ended early is given to finish its error output.
constexpr int kExitGraceMs = 300;
// How long close() waits for a command to end before it leaves the rest
// of the wait to wait_command.
constexpr int kQuickExitMs = 500;

using Clock = std::chrono::steady_clock;

int ms_since(Clock::time_point t0) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

void sleep_ms(int ms) {
  struct timespec ts = {0, ms * 1000000L};
  nanosleep(&ts, nullptr);
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Starts /bin/sh -c `command` with its standard input on a new pipe, its
// standard output on /dev/null and its error output on a second pipe.
// Returns the input pipe's write end (the error pipe's read end in
// *err_fd), or -1 with errno.
int spawn_command(const std::string& command, pid_t* child, int* err_fd) {
  int in[2];
  int err[2];
  if (pipe2(in, O_CLOEXEC) != 0) return -1;
  if (pipe2(err, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(in[0]);
    ::close(in[1]);
    errno = e;
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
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
  ::close(in[0]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(err[0]);
    errno = rc;
    return -1;
  }
  set_nonblocking(in[1]);
  set_nonblocking(err[0]);
  *err_fd = err[0];
  return in[1];
}

std::string exit_text(int status) {
  if (WIFSIGNALED(status)) return "the command was ended by signal " + std::to_string(WTERMSIG(status));
  return "the command ended with exit status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

std::string DevicePort::stall_text() const {
  int seconds = (stall_ms_ + 999) / 1000;
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

DevicePort::DevicePort(PortTarget target, int stall_ms) : target_(std::move(target)), stall_ms_(stall_ms) {}

DevicePort::~DevicePort() {
  close_fd();
  reap_children();
}

bool DevicePort::open_port() {
  reap_children();
  sent_.clear();
  errors_.clear();
  exit_status_ = -1;
  if (target_.command) {
    // A command that ends early must show as a fault, not kill us.
    signal(SIGPIPE, SIG_IGN);
    fd_ = spawn_command(target_.spec, &child_, &err_fd_);
    if (fd_ < 0) return fault(errno);
    int size = fcntl(fd_, F_GETPIPE_SZ);
    pipe_capacity_ = size > 0 ? static_cast<size_t>(size) : 65536;
    return true;
  }
  // Never blocking: a device that is not ready, or a FIFO nobody reads,
  // shows as a fault instead of holding the program.
  int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (target_.create) flags |= O_CREAT;
  fd_ = ::open(target_.spec.c_str(), flags, 0666);
  if (fd_ < 0) return fault(errno);
  return true;
}

bool DevicePort::flush() {
  if (pending_.empty()) return true;
  if (running_) {
    // More output after a finished run of the command: that run is left
    // to end on its own, the output goes to a new one.
    running_ = false;
    close_fd();
  }
  if (fd_ < 0 && !open_port()) return false;
  return write_pending();
}

bool DevicePort::write_pending() {
  size_t done = 0;
  auto last_progress = Clock::now();
  while (done < pending_.size()) {
    ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n > 0) {
      if (target_.command) remember_sent(pending_.data() + done, static_cast<size_t>(n));
      done += static_cast<size_t>(n);
      last_progress = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int left = stall_ms_ - ms_since(last_progress);
      if (left > 0) {
        // Wait for room, reading the command's complaints meanwhile so
        // that a full error pipe never stops it reading.
        struct pollfd fds[2] = {{fd_, POLLOUT, 0}, {err_fd_, POLLIN, 0}};
        int r = poll(fds, err_fd_ >= 0 ? 2 : 1, left);
        if (r > 0 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) drain_errors();
        continue;
      }
      pending_.erase(0, done);
      return fault(0, std::string(target_.command ? "the command" : "the printer") + " has taken nothing for " +
                          stall_text());
    }
    pending_.erase(0, done);
    return fault(n < 0 ? errno : EIO);
  }
  pending_.clear();
  drain_errors();
  return true;
}

bool DevicePort::close() {
  if (!flush()) return false;
  if (fd_ < 0) return true;
  if (!target_.command) {
    close_fd();
    return true;
  }
  if (!wait_command_drained()) return false;
  ::close(fd_);
  fd_ = -1;
  running_ = true;
  return wait_command_exit(kQuickExitMs);
}

bool DevicePort::wait_command(int ms) {
  if (!running_) return true;
  return wait_command_exit(ms);
}

// Waits until the command has read everything in its pipe.
bool DevicePort::wait_command_drained() {
  int pause = 1;
  int last_unread = -1;
  auto last_progress = Clock::now();
  for (;;) {
    int unread = 0;
    if (ioctl(fd_, FIONREAD, &unread) != 0 || unread <= 0) return true;
    int status;
    if (waitpid(child_, &status, WNOHANG) == child_) {
      child_ = -1;
      exit_status_ = status;
      return fault(EPIPE);
    }
    if (unread != last_unread) {
      last_unread = unread;
      last_progress = Clock::now();
    } else if (ms_since(last_progress) >= stall_ms_) {
      return fault(0, "the command has taken nothing for " + stall_text());
    }
    drain_errors();
    sleep_ms(pause);
    pause = std::min(pause * 2, 20);
  }
}

// With its input closed the command normally finishes; waits up to `ms`
// for it.  A command still running after that stays running_.
bool DevicePort::wait_command_exit(int ms) {
  auto t0 = Clock::now();
  int pause = 1;
  for (;;) {
    drain_errors();
    int status;
    pid_t r = waitpid(child_, &status, WNOHANG);
    if (r == child_ || (r < 0 && errno != EINTR)) {
      bool ended = r == child_;
      child_ = -1;
      running_ = false;
      drain_errors();
      if (err_fd_ >= 0) ::close(err_fd_);
      err_fd_ = -1;
      bool failed = ended && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      if (!failed) return true;
      exit_status_ = status;
      // Everything was taken: there is nothing to send again.
      return fault(0);
    }
    if (ms_since(t0) >= ms) return true;
    sleep_ms(pause);
    pause = std::min(pause * 2, 20);
  }
}

void DevicePort::discard() {
  pending_.clear();
  sent_.clear();
  running_ = false;
  close_fd();
}

bool DevicePort::fault(int err, std::string reason) {
  fault_errno_ = err;
  if (target_.command && fd_ >= 0) take_back_unread();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (child_ > 0) {
    // A command that ended early gets a moment to finish its complaint.
    auto t0 = Clock::now();
    int status;
    pid_t r;
    while ((r = waitpid(child_, &status, WNOHANG)) == 0 && ms_since(t0) < kExitGraceMs) sleep_ms(5);
    if (r == child_) {
      exit_status_ = status;
    } else if (r == 0) {
      unreaped_.push_back(child_);
    }
    child_ = -1;
  }
  drain_errors();
  if (reason.empty()) {
    std::string complaint = command_complaint();
    if (!complaint.empty()) {
      reason = complaint;
    } else if (target_.command && err == EPIPE) {
      reason = "the command ended before it took all output";
    } else if (target_.command && exit_status_ != -1) {
      reason = exit_text(exit_status_);
    } else {
      reason = std::strerror(err != 0 ? err : EIO);
    }
  }
  fault_reason_ = reason;
  close_fd();
  return false;
}

void DevicePort::drain_errors() {
  if (err_fd_ < 0) return;
  char buf[1024];
  for (;;) {
    ssize_t n = ::read(err_fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      // The command has closed its error output: nothing more to read.
      ::close(err_fd_);
      err_fd_ = -1;
      return;
    }
    if (n < 0) return;
    errors_.append(buf, static_cast<size_t>(n));
    if (errors_.size() > 2 * kErrorTail) errors_.erase(0, errors_.size() - kErrorTail);
  }
}

// The command's last line of error output, control characters made blanks.
std::string DevicePort::command_complaint() const {
  size_t end = errors_.size();
  while (end > 0 && (errors_[end - 1] == '\n' || errors_[end - 1] == '\r' || errors_[end - 1] == ' ')) --end;
  size_t start = errors_.rfind('\n', end == 0 ? 0 : end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  std::string line = errors_.substr(start, end - start);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return line;
}

void DevicePort::take_back_unread() {
  int unread = 0;
  if (ioctl(fd_, FIONREAD, &unread) != 0 || unread <= 0) return;
  size_t n = std::min(static_cast<size_t>(unread), sent_.size());
  pending_.insert(0, sent_, sent_.size() - n, n);
  sent_.clear();
}

void DevicePort::remember_sent(const char* data, size_t n) {
  if (pipe_capacity_ == 0) return;
  if (n >= pipe_capacity_) {
    sent_.assign(data + n - pipe_capacity_, pipe_capacity_);
    return;
  }
  sent_.append(data, n);
  // Trim in large steps so that remembering stays cheap.
  if (sent_.size() > 2 * pipe_capacity_) sent_.erase(0, sent_.size() - pipe_capacity_);
}

void DevicePort::close_fd() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (child_ > 0) {
    int status;
    pid_t r;
    do {
      r = waitpid(child_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) unreaped_.push_back(child_);
    child_ = -1;
  }
  if (err_fd_ >= 0) {
    ::close(err_fd_);
    err_fd_ = -1;
  }
}

void DevicePort::reap_children() {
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
