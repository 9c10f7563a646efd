// The output seam of printing: a printer port takes the printer stream.
//
// The kinds of port (a path or device, a "|command", a PDF or a plain text
// rendering of the stream) all sit behind this one interface; the factory
// (port_factory.h) makes the one a port value names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zt {

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;

  // Takes bytes of the stream; nothing is sent before flush().
  virtual void write(std::string_view bytes) = 0;
  // Bytes taken but not yet delivered.
  virtual size_t pending_size() const = 0;
  // Delivers the pending bytes, opening the port when needed.  False on a
  // fault, with the undelivered bytes still pending, so that the next
  // flush delivers each byte once and in order.
  virtual bool flush() = 0;
  // Flushes and finishes the output (a command ends, a rendered document
  // is written).  False on a fault, as for flush().
  virtual bool close() = 0;
  // Drops the pending bytes and ends the output without waiting; a
  // document target is left as it was.
  virtual void discard() = 0;
  // Examines the target before the report starts: a target the document
  // rules refuse (print/document_target.h), or a file that cannot be
  // created, is a fault.  Also done by the first flush.
  virtual bool prepare() { return true; }
  // The report did not reach its end (aborted, failed, the run ended by a
  // spent key script): a printer or a print command still gets what is
  // pending, as a printer keeps what it was sent; a document target is
  // left as it was, with no temporary file behind.
  virtual void end_unfinished() = 0;
  // After a close() that succeeded: true while a print command that has
  // taken the whole output is still running.
  virtual bool command_running() const { return false; }
  // Waits up to `ms` for that command to end.  False when it ended with a
  // failure status, a fault with the last line of its error output.
  virtual bool wait_command(int /*ms*/) { return true; }
  // The last fault in words, for example "No such file or directory".
  virtual std::string fault_reason() const = 0;
};

}  // namespace zt
