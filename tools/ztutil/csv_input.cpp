/*
 * Splits a byte source into CSV rows, one per call of next(). Bytes pass from the source into one
 * block, which peek() refills when it is used up, and get() consumes them and counts line feeds,
 * also those inside quotes. End of input and read errors are remembered, so the source is not
 * called again after either. A fault leaves the position where it was found, with no skip to the
 * next row.
 */
#include "tools/ztutil/csv_input.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace zt::ztutil {

namespace {

constexpr size_t kBlock = 64 * 1024;
constexpr int kEndOfInput = -1;
constexpr int kReadError = -2;

}  // namespace

CsvInput::CsvInput(Source source) : source_(std::move(source)), buf_(kBlock) {}

int CsvInput::peek() {
  if (pos_ == end_) {
    if (eof_) return error_ ? kReadError : kEndOfInput;
    ssize_t n;
    do {
      n = source_(buf_.data(), buf_.size());
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      eof_ = true;
      error_ = n < 0;
      return error_ ? kReadError : kEndOfInput;
    }
    pos_ = 0;
    end_ = static_cast<size_t>(n);
  }
  // Unsigned, so that byte 0xFF comes back as 255 and not as -1, the end of input.
  return static_cast<unsigned char>(buf_[pos_]);
}

int CsvInput::get() {
  int c = peek();
  if (c >= 0) {
    ++pos_;
    if (c == '\n') ++line_;
  }
  return c;
}

CsvInput::Result CsvInput::next(std::vector<std::string>* fields, std::string* fault) {
  fields->clear();
  if (!started_) {
    started_ = true;
    // A byte order mark, as some spreadsheets write one.
    if (peek() == 0xEF) {
      std::string head;
      for (int i = 0; i < 3 && peek() >= 0; ++i) head.push_back(static_cast<char>(get()));
      if (head != "\xEF\xBB\xBF") {
        *fault = "the file does not begin with a CSV row";
        return kFault;
      }
    }
  }
  int c = peek();
  if (c == kReadError) {
    *fault = std::string("read error: ") + std::strerror(EIO);
    return kFault;
  }
  // Looked at before a row begins, so a final line end adds no empty row.
  if (c == kEndOfInput) return kEnd;
  row_line_ = line_;
  // Counts the field bytes of the whole row, without commas and enclosing quotes.
  size_t size = 0;
  std::string field;
  for (;;) {
    c = get();
    if (c == '"' && field.empty()) {
      // A quoted field: up to the closing quote, "" stands for one quote.
      for (;;) {
        c = get();
        if (c < 0) {
          *fault = c == kReadError ? "read error" : "a quoted field is not closed";
          return kFault;
        }
        if (c == '"') {
          // For "a""b", the second quote of the pair is consumed and one is stored, giving a"b.
          if (peek() != '"') break;
          get();
        }
        field.push_back(static_cast<char>(c));
        if (++size > kMaxRow) {
          *fault = "a row longer than 1 MiB (a quote not closed?)";
          return kFault;
        }
      }
      c = get();
      if (c != ',' && c != '\n' && c != '\r' && c != kEndOfInput) {
        *fault = "text after the closing quote of a field";
        return kFault;
      }
    }
    if (c == kReadError) {
      *fault = "read error";
      return kFault;
    }
    if (c == ',') {
      fields->push_back(std::move(field));
      field.clear();
      continue;
    }
    if (c == '\r') {
      if (peek() != '\n') {
        *fault = "a CR without LF outside quotes";
        return kFault;
      }
      get();
      c = '\n';
    }
    // An empty line is thus a row of one empty field, and "a," gives two fields.
    if (c == '\n' || c == kEndOfInput) {
      fields->push_back(std::move(field));
      return kRow;
    }
    if (c == '"') {
      *fault = "a quote inside an unquoted field";
      return kFault;
    }
    field.push_back(static_cast<char>(c));
    if (++size > kMaxRow) {
      *fault = "a row longer than 1 MiB";
      return kFault;
    }
  }
}

}  // namespace zt::ztutil
