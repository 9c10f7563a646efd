#include "print/rendered_port.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

namespace zt {

namespace {

// An errno of 0 becomes EIO, so a stdio failure that set none still gives an error message.
std::string error_text(int err) { return std::strerror(err != 0 ? err : EIO); }

}  // namespace

RenderedPort::RenderedPort(RenderFormat format, PortTarget target, int stall_ms)
    : format_(format), target_(std::move(target)), stall_ms_(stall_ms) {}

RenderedPort::~RenderedPort() { close_spool(); }

bool RenderedPort::fault(std::string reason) {
  reason_ = std::move(reason);
  return false;
}

bool RenderedPort::open_spool() {
  if (target_.spec.empty()) return fault(target_.command ? "the port names no command" : "the port names no file");
  // A PDF port without its drawing libraries cannot work at all: it fails
  // as a port that cannot be opened, before the report prints into it.
  if (format_ == RenderFormat::kPdf) {
    std::string missing = pdf_libraries_failure();
    if (!missing.empty()) return fault(missing);
  }
  if (!target_.command && !out_.is_open() && !out_.open(target_.spec)) return fault(out_.error());
  if (spool_ == nullptr) {
    spool_ = std::tmpfile();
    if (spool_ == nullptr) return fault("the spool file: " + error_text(errno));
  }
  return true;
}

bool RenderedPort::flush() {
  if (pending_.empty()) return true;
  if (!open_spool()) return false;
  long before = std::ftell(spool_);
  errno = 0;
  if (std::fwrite(pending_.data(), 1, pending_.size(), spool_) != pending_.size() || std::fflush(spool_) != 0) {
    // Whatever part of it reached the spool is taken back, so that the
    // retry writes each byte once.
    int err = errno;
    std::clearerr(spool_);
    if (before >= 0 && ftruncate(fileno(spool_), before) == 0) std::fseek(spool_, before, SEEK_SET);
    return fault("the spool file: " + error_text(err));
  }
  // Cleared only after fflush succeeds; on failure pending_ still holds all its bytes for the next
  // flush.
  pending_.clear();
  return true;
}

bool RenderedPort::close() {
  if (closed_ && pending_.empty()) return true;
  if (!flush()) return false;
  // A report that sent nothing still gets its document, as one that sent
  // only control codes does.
  if (spool_ == nullptr && !open_spool()) return false;
  if (!write_document()) return false;
  closed_ = true;
  // A command still running keeps the stream, so that a failure at its
  // end can be retried with the whole document.
  if (!command_running()) return document_done();
  return true;
}

bool RenderedPort::document_done() {
  command_.reset();
  close_spool();
  return true;
}

bool RenderedPort::wait_command(int ms) {
  if (command_ == nullptr) return true;
  if (!command_->wait_command(ms)) {
    reason_ = command_->fault_reason();
    command_.reset();
    closed_ = false;  // the retry sends the whole document again
    return false;
  }
  if (!command_->command_running()) document_done();
  return true;
}

bool RenderedPort::write_document() {
  std::rewind(spool_);
  Paper paper = paper_from_env();
  if (!target_.command) {
    if (!out_.is_open() && !out_.open(target_.spec)) return fault(out_.error());
    if (!out_.rewind()) return fault(out_.error());
    std::string error = render_stream(format_, spool_, out_.file(), paper);
    if (!error.empty()) return fault(error);
    if (!out_.commit()) return fault(out_.error());
    return true;
  }
  std::FILE* document = std::tmpfile();
  if (document == nullptr) return fault("the document's temporary file: " + error_text(errno));
  std::string error = render_stream(format_, spool_, document, paper);
  bool ok = error.empty() ? send_to_command(document) : fault(error);
  std::fclose(document);
  return ok;
}

// The whole document through a new run of the command.
bool RenderedPort::send_to_command(std::FILE* document) {
  std::rewind(document);
  command_ = std::make_unique<DevicePort>(target_, stall_ms_);
  DevicePort& command = *command_;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, document)) > 0) {
    command.write(std::string_view(buf, n));
    if (!command.flush()) {
      reason_ = command.fault_reason();
      command_.reset();
      return false;
    }
  }
  if (std::ferror(document)) {
    command_.reset();
    return fault("the document's temporary file: " + error_text(errno));
  }
  if (!command.close()) {
    reason_ = command.fault_reason();
    command_.reset();
    return false;
  }
  return true;
}

void RenderedPort::discard() {
  pending_.clear();
  command_.reset();
  closed_ = false;
  close_spool();
}

void RenderedPort::close_spool() {
  if (spool_ != nullptr) {
    std::fclose(spool_);
    spool_ = nullptr;
  }
  // After a commit this finds nothing to remove; otherwise it deletes the uncommitted file.
  out_.abandon();
}

}  // namespace zt
