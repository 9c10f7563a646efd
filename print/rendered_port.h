// The pdf: and text: ports: the printer stream rendered into a document
// for a modern office (see print/render/).
//
// The stream is kept in a temporary spool file while the report prints;
// the document is made from it when the port is closed, so that a failure
// then (a full disk, a print command that fails) can be retried with
// nothing lost.  pdf:PATH and text:PATH replace PATH in one step; the new
// file is created beside PATH when the first bytes come, so a directory
// that cannot take it is a fault at once, not at the end of the report.
// pdf:|COMMAND and text:|COMMAND feed the finished document to the
// command, from its start on every attempt.
#pragma once

#include <cstdio>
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

  void write(std::string_view bytes) override { pending_.append(bytes); }
  size_t pending_size() const override { return pending_.size(); }
  bool flush() override;
  bool close() override;
  // Drops what is pending; a document for a path is still made from what
  // was printed before, a command gets nothing.
  void discard() override;
  std::string fault_reason() const override { return reason_; }

 private:
  bool open_spool();
  bool write_document();
  bool send_to_command(std::FILE* document);
  bool fault(std::string reason);
  void close_spool();

  RenderFormat format_;
  PortTarget target_;
  int stall_ms_;
  std::FILE* spool_ = nullptr;  // the stream taken so far
  ReplacementFile out_;         // the new document for a path
  std::string pending_;
  std::string reason_;
};

}  // namespace zt
