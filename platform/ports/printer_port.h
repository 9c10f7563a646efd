// The printer ports LPT1 to LPT3.
//
// Each port is configured by ZTLPT1, ZTLPT2 or ZTLPT3: a path is opened for
// appending (created when missing); a value beginning with "|" is a command
// run by /bin/sh whose standard input receives the output.  Unset, the
// ports are the devices /dev/lp0, /dev/lp1 and /dev/lp2 (never created).
//
// A port collects the bytes it is given and writes them in large blocks.
// It is opened when the first block is written.  A port that cannot be
// opened or written reports a fault and keeps every byte that has not
// reached the printer, so that a later flush sends each byte once and in
// order.  For a command that ends early, the bytes it left unread in its
// pipe count as not sent.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace zt {

inline constexpr int kPortCount = 3;

// Where port `port` (0 = LPT1) sends its output.
struct PortTarget {
  bool command = false;   // true: `spec` is a shell command
  bool create = true;     // a missing file may be created
  std::string spec;       // path or command text
};
PortTarget port_target(int port);

class PrinterPort {
 public:
  explicit PrinterPort(int port);
  ~PrinterPort();
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  // Bytes given but not yet written to the port.
  std::string& pending() { return pending_; }
  size_t pending_size() const { return pending_.size(); }

  // Writes every pending byte, opening the port first when needed.  True
  // when all of them were written; false on a fault, with the unsent bytes
  // still pending and the port closed, so that the next flush opens it
  // again.  fault_errno() tells why.
  bool flush();

  // Flushes and closes the port.  For a command: waits until it has taken
  // every byte (or ended, which is a fault when bytes were left unread),
  // then closes its input and waits for it to end.  False on a fault, as
  // for flush().
  bool close();

  // Drops the pending bytes and closes the port without waiting.
  void discard();

  int fault_errno() const { return fault_errno_; }
  bool is_open() const { return fd_ >= 0; }

 private:
  bool open_port();
  void close_fd(bool wait_child);
  bool fault(int err);
  // For a command that has stopped reading: the bytes still in its pipe
  // go back in front of the pending bytes.
  void take_back_unread();
  void remember_sent(const char* data, size_t n);
  void reap_children();

  int port_;
  int fd_ = -1;
  pid_t child_ = -1;
  bool is_command_ = false;
  int fault_errno_ = 0;
  size_t pipe_capacity_ = 0;
  std::string pending_;
  std::string sent_;   // last bytes written into a command's pipe
  std::vector<pid_t> unreaped_;  // commands that stopped reading
};

}  // namespace zt
