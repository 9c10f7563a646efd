// The pdf: and text: ports: the printer stream rendered into a document
// for a modern office (see print/render/).
//
// The stream is kept in a temporary spool file while the report prints;
// the document is made from it when the port is closed, so that a failure
// then (a full disk, a print command that fails) can be retried with
// nothing lost.  pdf:PATH and text:PATH go to PATH by the document
// rules (print/document_target.h, print/replacement_file.h): the target
// is examined, and the new file created beside it, before the report
// starts (prepare) or at the latest when the first bytes come, so a
// target that is refused or cannot take it is a fault at once, not at the
// end of the report.  A report that never reaches its end leaves PATH as
// it was.  A report that printed nothing still makes its document from
// what the port received, an empty stream included.  pdf:|COMMAND and
// text:|COMMAND feed the finished document to the command, from its start
// on every attempt.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/ports/device_port.h"
#include "print/port.h"
#include "print/render/render.h"
#include "print/replacement_file.h"

namespace zt {

class RenderedPort final : public PrinterPort {
 public:
  RenderedPort(RenderFormat format, PortTarget target, int stall_ms);
  ~RenderedPort() override;
  RenderedPort(const RenderedPort&) = delete;
  RenderedPort& operator=(const RenderedPort&) = delete;

  void write(std::string_view bytes) override {
    closed_ = false;
    pending_.append(bytes);
  }
  size_t pending_size() const override { return pending_.size(); }
  bool flush() override;
  bool close() override;
  // Drops what is pending and what was printed: no document is made.
  void discard() override;
  bool prepare() override { return open_spool(); }
  void end_unfinished() override { discard(); }
  bool command_running() const override { return command_ != nullptr && command_->command_running(); }
  bool wait_command(int ms) override;
  std::string fault_reason() const override { return reason_; }

 private:
  bool open_spool();
  bool write_document();
  bool send_to_command(std::FILE* document);
  bool document_done();
  bool fault(std::string reason);
  void close_spool();

  RenderFormat format_;
  PortTarget target_;
  int stall_ms_;
  std::FILE* spool_ = nullptr;  // the stream taken so far
  ReplacementFile out_;         // the new document for a path
  std::unique_ptr<DevicePort> command_;  // the run of a command being fed
  std::string pending_;
  std::string reason_;
  bool closed_ = false;  // the document is made; nothing taken since
};

}  // namespace zt
