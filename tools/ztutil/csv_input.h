// CSV rows read one at a time from a byte source, as RFC 4180 writes them
// and as spreadsheets save them: fields separated by commas, a field in
// quotes with its quotes doubled when it holds a comma, a quote or a line
// end; rows ended by CR LF or by LF alone (the last row may lack one); a
// UTF-8 byte order mark at the start is skipped.  At most one row and one
// block of input are held at a time.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace zt::ztutil {

class CsvInput {
 public:
  // Fills `buf` with up to `n` bytes: the count, 0 at the end, -1 on error.
  using Source = std::function<ssize_t(char* buf, size_t n)>;
  explicit CsvInput(Source source);

  enum Result { kRow, kEnd, kFault };
  // The next row's fields; kEnd after the last row; kFault with the fault
  // in words (a quote not closed, text after a closing quote, a read error,
  // a row longer than kMaxRow).
  Result next(std::vector<std::string>* fields, std::string* fault);
  // The line on which the last row began, counted from 1.
  size_t line() const { return row_line_; }

  // Longest row taken, in bytes: a quote never closed cannot make a row
  // that takes the whole input into memory.
  static constexpr size_t kMaxRow = 1 << 20;

 private:
  // The next byte, or -1 at the end (or -2 on a read error).
  int get();
  int peek();

  Source source_;
  std::vector<char> buf_;
  size_t pos_ = 0, end_ = 0;
  bool eof_ = false, error_ = false, started_ = false;
  size_t line_ = 1, row_line_ = 0;
};

}  // namespace zt::ztutil
