// A printer device, a file or a print command that takes the printer
// stream.
//
// A path is opened for appending (created when missing, unless the target
// says otherwise); a command is run by /bin/sh with its standard input on
// a pipe, its standard output on /dev/null and its error output captured,
// so that a command's complaints never land across the screen and can be
// shown as the reason of a fault.
//
// The port collects the bytes it is given and writes them in large blocks.
// It is opened when the first block is written.  A port that cannot be
// opened or written, that takes nothing for a whole stall period, or a
// command that ends early or fails, reports a fault and keeps every byte
// that has not reached the printer, so that a later flush sends each byte
// once and in order.  For a command that ends early, the bytes it left
// unread in its pipe count as not sent.  No call waits longer than the
// stall period without progress, so a printer that stops taking output
// never freezes the program.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zt {

// Where a port sends its output.
struct PortTarget {
  bool command = false;   // true: `spec` is a shell command
  bool create = true;     // a missing file may be created
  std::string spec;       // path or command text
};

class DevicePort {
 public:
  // `stall_ms`: how long a write or the wait for a command may go on
  // without any byte being taken before it counts as a fault.
  DevicePort(PortTarget target, int stall_ms);
  ~DevicePort();
  DevicePort(const DevicePort&) = delete;
  DevicePort& operator=(const DevicePort&) = delete;

  const PortTarget& target() const { return target_; }

  void write(std::string_view bytes) { pending_.append(bytes); }
  // Bytes given but not yet written to the port.
  size_t pending_size() const { return pending_.size(); }

  // Writes every pending byte, opening the port first when needed.  True
  // when all of them were written; false on a fault, with the unsent bytes
  // still pending and the port closed, so that the next flush opens it
  // again.  fault_reason() tells why.
  bool flush();

  // Flushes and closes the port.  For a command: waits until it has taken
  // every byte, and a short while for it to end; a command that ends with
  // bytes left unread, ends with a failure status, or stops reading is a
  // fault.  A command that has read everything but is still running then
  // is command_running(): its end is awaited with wait_command.  False on
  // a fault, as for flush().
  bool close();

  // True while a command that has taken every byte has not ended.
  bool command_running() const { return running_; }
  // Waits up to `ms` for the running command to end.  False when it ended
  // with a failure status (a fault: fault_reason() is the last line of
  // its error output, or the status in words); true when it ended well or
  // is still running.
  bool wait_command(int ms);

  // Drops the pending bytes and closes the port without waiting.
  void discard();

  bool is_open() const { return fd_ >= 0; }
  // The error number of the last fault (0 when it had none: a stall, a
  // command's failure status).
  int fault_errno() const { return fault_errno_; }
  // The last fault in words: the system's text for the error number, the
  // stall, or what a command wrote on its error output.
  const std::string& fault_reason() const { return fault_reason_; }

 private:
  bool open_port();
  bool write_pending();
  bool wait_command_drained();
  bool wait_command_exit(int ms);
  bool fault(int err, std::string reason = "");
  void close_fd();
  // For a command that has stopped reading: the bytes still in its pipe
  // go back in front of the pending bytes.
  void take_back_unread();
  void remember_sent(const char* data, size_t n);
  void drain_errors();
  std::string command_complaint() const;
  std::string stall_text() const;
  void reap_children();

  PortTarget target_;
  int stall_ms_;
  int fd_ = -1;
  int err_fd_ = -1;
  pid_t child_ = -1;
  bool running_ = false;  // child_ has taken everything and not ended yet
  int fault_errno_ = 0;
  int exit_status_ = -1;  // wait status of a command that ended, -1 while unknown
  std::string fault_reason_;
  size_t pipe_capacity_ = 0;
  std::string pending_;
  std::string sent_;     // last bytes written into a command's pipe
  std::string errors_;   // the end of what the command wrote on its error output
  std::vector<pid_t> unreaped_;  // commands that stopped reading
};

}  // namespace zt
