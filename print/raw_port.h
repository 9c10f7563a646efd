// A port that passes the printer stream unchanged to a path, a device or a
// print command: the bytes that reach it are exactly what the program
// sends.
#pragma once

#include "platform/ports/device_port.h"
#include "print/port.h"

namespace zt {

class RawPort final : public PrinterPort {
 public:
  RawPort(PortTarget target, int stall_ms) : device_(std::move(target), stall_ms) {}

  void write(std::string_view bytes) override { device_.write(bytes); }
  size_t pending_size() const override { return device_.pending_size(); }
  bool flush() override { return device_.flush(); }
  bool close() override { return device_.close(); }
  void discard() override { device_.discard(); }
  std::string fault_reason() const override { return device_.fault_reason(); }

 private:
  DevicePort device_;
};

}  // namespace zt
