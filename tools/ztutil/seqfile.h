// Sequential files: per record its length in decimal ASCII, a comma, the
// record's bytes, CR and LF; an optional 0x1A (end-of-file mark) ends it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zt::ztutil {

// Longest record a sequential file may hold (the record manager's data
// length is 16 bits).
inline constexpr size_t kMaxSeqRecord = 65535;

struct SeqFault {
  size_t line = 0;    // 1-based: the record's line
  size_t offset = 0;  // 0-based byte offset of the first wrong or missing byte
  std::string what;
};

// Reads a sequential file record by record from a byte source, holding at
// most one record and one block of input at a time, so that its memory
// does not grow with the file.
class SeqReader {
 public:
  // Fills `buf` with up to `n` bytes: the count, 0 at the end of the input,
  // -1 on a read error (errno says which).
  using Source = std::function<ssize_t(char* buf, size_t n)>;
  explicit SeqReader(Source source);

  enum Result { kRecord, kEnd, kFault };
  // The next record into `*record`; kEnd after the last one (or at the
  // end-of-file mark); kFault with the first fault in `*fault` (a read
  // error is a fault too), after which it answers kFault again.
  Result next(std::string* record, SeqFault* fault);

 private:
  // Makes `n` bytes from pos_ on available; false when the input ends (or
  // fails) before.
  bool have(size_t n);
  size_t offset() const { return base_ + pos_; }
  Result fault(size_t offset, std::string what, SeqFault* out);

  Source source_;
  std::vector<char> buf_;
  size_t pos_ = 0, end_ = 0;  // unread bytes are buf_[pos_, end_)
  size_t base_ = 0;           // offset in the file of buf_[0]
  size_t line_ = 1;
  bool eof_ = false;
  int read_error_ = 0;
  bool failed_ = false;
  SeqFault fault_;
};

// Parses the whole file.  Returns true and the records, or false and the
// first fault (records is then empty).
bool parse_seq_file(std::string_view content, std::vector<std::string>* records, SeqFault* fault);

// One record in sequential form.
std::string seq_record(std::string_view record);

}  // namespace zt::ztutil
