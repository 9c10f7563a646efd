/*
 * Reads and writes length-prefixed records. SeqReader::next() parses one record at a time and asks
 * have() for the bytes it needs, which refills a single buffer from the source. Positions are kept
 * as a buffer index plus the file offset of the buffer's start, so faults can name exact bytes.
 * The first fault is stored and ends the reading. parse_seq_file() runs the same reader over a
 * string in memory, and seq_record() produces the form that next() accepts.
 */
#include "tools/ztutil/seqfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace zt::ztutil {

namespace {

// Input is read in blocks of this size.
constexpr size_t kBlock = 64 * 1024;
// Digits of an over-long length quoted in its fault message.
constexpr size_t kQuotedDigits = 20;

}  // namespace

SeqReader::SeqReader(Source source) : source_(std::move(source)) {}

bool SeqReader::have(size_t n) {
  while (end_ - pos_ < n) {
    if (eof_) return false;
    // Unread bytes move to the front; the buffer grows only to what one
    // record and one block need.
    if (pos_ > 0) {
      std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
      // Keeps offset() unchanged, since pos_ falls by the same amount.
      base_ += pos_;
      end_ -= pos_;
      pos_ = 0;
    }
    if (buf_.size() < std::max(n, end_ + kBlock)) buf_.resize(std::max(n, end_ + kBlock));
    ssize_t got;
    do {
      got = source_(buf_.data() + end_, buf_.size() - end_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      read_error_ = errno;
      // Stops further reads; read_error_ tells this end from a real one.
      eof_ = true;
      return false;
    }
    if (got == 0) eof_ = true;
    end_ += static_cast<size_t>(got);
  }
  return true;
}

SeqReader::Result SeqReader::fault(size_t offset, std::string what, SeqFault* out) {
  failed_ = true;
  // A failed read also looks like missing input to the parser, so its cause replaces whatever the
  // caller made of it.
  if (read_error_ != 0) what = std::string("cannot read: ") + std::strerror(read_error_);
  fault_.line = line_;
  fault_.offset = offset;
  fault_.what = std::move(what);
  *out = fault_;
  return kFault;
}

SeqReader::Result SeqReader::next(std::string* record, SeqFault* out) {
  if (failed_) {
    *out = fault_;
    return kFault;
  }
  if (!have(1)) return read_error_ ? fault(offset(), "", out) : kEnd;
  // The mark counts only where a record would begin; inside a record 0x1A is plain data.
  if (buf_[pos_] == '\x1A') return kEnd;
  const size_t start = offset();
  size_t length = 0;
  bool too_long = false;
  std::string digits;
  while (have(1) && buf_[pos_] >= '0' && buf_[pos_] <= '9') {
    length = length * 10 + static_cast<size_t>(buf_[pos_] - '0');
    if (length > kMaxSeqRecord) too_long = true;
    // Capped at 655350, the next step reaches 6553509 at most, while too_long remembers the
    // verdict.
    if (length > 10 * kMaxSeqRecord) length = 10 * kMaxSeqRecord;  // no overflow on long digit runs
    if (digits.size() < kQuotedDigits) digits += buf_[pos_];
    else if (digits.size() == kQuotedDigits) digits += "...";
    ++pos_;
  }
  if (read_error_) return fault(offset(), "", out);
  if (offset() == start)
    return fault(offset(), "bad length: a record must begin with its length in digits", out);
  if (!have(1) || buf_[pos_] != ',')
    return fault(offset(), "bad length: the length must be followed by a comma", out);
  if (too_long)
    return fault(start, "bad length: " + digits + " is longer than " + std::to_string(kMaxSeqRecord) + " bytes", out);
  if (length == 0) return fault(start, "bad length: a record cannot be empty", out);
  ++pos_;  // the comma
  if (!have(length)) {
    // have() has drained the input, so the unread bytes are all there is and the fault's offset is
    // the end of the input.
    const size_t found = end_ - pos_;
    return fault(offset() + found,
                 "short record: " + std::to_string(length) + " bytes announced, " + std::to_string(found) + " found",
                 out);
  }
  record->assign(buf_.data() + pos_, length);
  pos_ += length;
  if (!have(2) || buf_[pos_] != '\r' || buf_[pos_ + 1] != '\n')
    return fault(offset(), "missing CR LF after the record", out);
  pos_ += 2;
  // Counts records, not line breaks: a CR LF inside a record's data does not move it.
  ++line_;
  return kRecord;
}

bool parse_seq_file(std::string_view in, std::vector<std::string>* records, SeqFault* fault) {
  records->clear();
  SeqReader reader([in, at = size_t{0}](char* buf, size_t n) mutable -> ssize_t {
    const size_t take = std::min(n, in.size() - at);
    std::memcpy(buf, in.data() + at, take);
    at += take;
    return static_cast<ssize_t>(take);
  });
  std::vector<std::string> out;
  std::string record;
  for (;;) {
    switch (reader.next(&record, fault)) {
      case SeqReader::kRecord: out.push_back(std::move(record)); break;
      // Handed over only here, so a fault leaves the caller's list empty, as cleared above.
      case SeqReader::kEnd: *records = std::move(out); return true;
      case SeqReader::kFault: return false;
    }
  }
}

std::string seq_record(std::string_view record) {
  std::string s = std::to_string(record.size());
  s += ',';
  s += record;
  s += "\r\n";
  return s;
}

}  // namespace zt::ztutil
