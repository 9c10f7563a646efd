// A port that passes the printer stream unchanged to a path, a device or a
// print command: the bytes that reach it are exactly what the program
// sends.
//
// An existing file, a FIFO or a device is appended to as the report
// prints, as a printer would receive it.  A file the port creates is a
// document target (print/document_target.h): the report goes to a new
// file beside the path, renamed into place only when the report has been
// printed to its end.  A directory, a dangling symbolic link, a block
// device or a data file of the package is refused before anything is
// written.
#pragma once

#include <memory>

#include "platform/ports/device_port.h"
#include "print/port.h"
#include "print/replacement_file.h"

namespace zt {

class RawPort final : public PrinterPort {
 public:
  RawPort(PortTarget target, int stall_ms) : device_(std::move(target), stall_ms) {}

  void write(std::string_view bytes) override;
  size_t pending_size() const override;
  bool flush() override;
  bool close() override;
  void discard() override;
  bool prepare() override;
  void end_unfinished() override;
  bool command_running() const override { return device_.command_running(); }
  bool wait_command(int ms) override { return device_.wait_command(ms); }
  std::string fault_reason() const override { return reason_.empty() ? device_.fault_reason() : reason_; }

 private:
  bool fault(std::string reason);

  DevicePort device_;
  bool prepared_ = false;
  std::unique_ptr<ReplacementFile> new_file_;  // the file the port creates
  std::string pending_;                        // for the new file
  std::string reason_;                         // a fault of the new file or the target
};

}  // namespace zt
