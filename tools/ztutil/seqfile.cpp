#include "tools/ztutil/seqfile.h"

namespace zt::ztutil {

namespace {

bool set_fault(SeqFault* f, size_t line, size_t offset, std::string what) {
  f->line = line;
  f->offset = offset;
  f->what = std::move(what);
  return false;
}

}  // namespace

bool parse_seq_file(std::string_view in, std::vector<std::string>* records, SeqFault* fault) {
  records->clear();
  std::vector<std::string> out;
  size_t at = 0;
  size_t line = 1;
  while (at < in.size() && in[at] != '\x1A') {
    const size_t start = at;
    size_t length = 0;
    bool too_long = false;
    while (at < in.size() && in[at] >= '0' && in[at] <= '9') {
      length = length * 10 + static_cast<size_t>(in[at] - '0');
      if (length > kMaxSeqRecord) too_long = true;
      if (length > 10 * kMaxSeqRecord) length = 10 * kMaxSeqRecord;  // no overflow on long digit runs
      ++at;
    }
    if (at == start)
      return set_fault(fault, line, at, at < in.size() ? "bad length: a record must begin with its length in digits"
                                                       : "bad length: the file ends where a length was expected");
    if (at >= in.size() || in[at] != ',')
      return set_fault(fault, line, at, "bad length: the length must be followed by a comma");
    if (too_long)
      return set_fault(fault, line, start,
                       "bad length: " + std::string(in.substr(start, at - start)) + " is longer than " +
                           std::to_string(kMaxSeqRecord) + " bytes");
    if (length == 0) return set_fault(fault, line, start, "bad length: a record cannot be empty");
    ++at;  // the comma
    if (in.size() - at < length)
      return set_fault(fault, line, in.size(),
                       "short record: " + std::to_string(length) + " bytes announced, " +
                           std::to_string(in.size() - at) + " found");
    std::string rec(in.substr(at, length));
    at += length;
    if (in.size() - at < 2 || in[at] != '\r' || in[at + 1] != '\n')
      return set_fault(fault, line, at, "missing CR LF after the record");
    at += 2;
    out.push_back(std::move(rec));
    ++line;
  }
  *records = std::move(out);
  return true;
}

std::string seq_record(std::string_view record) {
  std::string s = std::to_string(record.size());
  s += ',';
  s += record;
  s += "\r\n";
  return s;
}

}  // namespace zt::ztutil
