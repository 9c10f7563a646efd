/*
 * Bytes written before the target has been examined collect in pending_, and prepare() settles the
 * route. Appended targets and commands then receive bytes through device_, while a file that does
 * not exist yet is built in new_file_, which close() commits. flush() prepares on demand and
 * close() starts with flush(), so a refusal surfaces in either.
 */
#include "print/raw_port.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "print/document_target.h"

namespace zt {

bool RawPort::fault(std::string reason) {
  reason_ = std::move(reason);
  return false;
}

void RawPort::write(std::string_view bytes) {
  // Until the target has been examined the bytes wait here.
  if (!prepared_ || new_file_) pending_.append(bytes);
  else device_.write(bytes);
}

size_t RawPort::pending_size() const { return pending_.size() + device_.pending_size(); }

bool RawPort::prepare() {
  if (prepared_) return true;
  reason_.clear();
  const PortTarget& target = device_.target();
  if (target.command || !target.create) {
    prepared_ = true;
    device_.write(pending_);
    pending_.clear();
    return true;
  }
  TargetCheck check = check_document_target(target.spec);
  if (check.use == TargetUse::kRefuse) {
    // A link to a file the port appends to creates nothing: it works as
    // the file itself does.
    struct stat st;
    // stat() follows the link, so a dangling link or one to a directory stays refused, as does a
    // link to a SQLite file.
    bool appends_through_link = check.symlink && ::stat(target.spec.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                                !is_sqlite_file(target.spec);
    if (!appends_through_link) return fault(check.refusal);
  } else if (check.use == TargetUse::kReplace && !check.exists) {
    auto file = std::make_unique<ReplacementFile>();
    if (!file->open(target.spec)) return fault(file->error());
    new_file_ = std::move(file);
  }
  prepared_ = true;
  if (!new_file_) {
    device_.write(pending_);
    pending_.clear();
  }
  return true;
}

bool RawPort::flush() {
  if (!prepared_ && pending_size() == 0) return true;
  if (!prepare()) return false;
  if (!new_file_) {
    // With reason_ empty, fault_reason() reports the device's own fault, not a stale one from
    // here.
    reason_.clear();
    return device_.flush();
  }
  if (pending_.empty()) return true;
  std::FILE* f = new_file_->file();
  long before = std::ftell(f);
  errno = 0;
  // With 100 bytes in the file and a 60-byte write that stops after 40, the file is cut back to
  // 100 and all 60 stay in pending_.
  if (std::fwrite(pending_.data(), 1, pending_.size(), f) != pending_.size() || std::fflush(f) != 0) {
    // Whatever part of it reached the file is taken back, so that the
    // retry writes each byte once.
    int err = errno != 0 ? errno : EIO;
    std::clearerr(f);
    if (before >= 0 && ftruncate(fileno(f), before) == 0) std::fseek(f, before, SEEK_SET);
    return fault(std::strerror(err));
  }
  pending_.clear();
  return true;
}

bool RawPort::close() {
  if (!flush()) return false;
  if (!new_file_) {
    reason_.clear();
    return device_.close();
  }
  if (!new_file_->commit()) {
    // Copied first, because reset() destroys the object that reported it.
    std::string why = new_file_->error();
    new_file_.reset();
    prepared_ = false;
    return fault(why);
  }
  new_file_.reset();
  prepared_ = false;
  return true;
}

void RawPort::discard() {
  pending_.clear();
  new_file_.reset();
  prepared_ = false;
  device_.discard();
}

// A new file is dropped and its path stays absent; an appended target keeps what it has received.
void RawPort::end_unfinished() {
  if (new_file_) {
    discard();
    return;
  }
  device_.close();
}

}  // namespace zt
