/*
 * Converts between a file of fixed-length records and a vector with one string per record, with no
 * header or separator between them. Reading takes the record length from the layout and checks the
 * file's size before splitting it. Writing joins the strings as they come, so the caller must
 * supply the right lengths.
 */
#include "tools/ztutil/plain_records.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "print/replacement_file.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

bool read_plain_records(const std::string& path, const RecordLayout& layout, std::vector<std::string>* records) {
  // Emptied first, so a failed read never leaves a caller's earlier records behind.
  records->clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fail("cannot open " + path + ": " + std::strerror(errno));
    return false;
  }
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    fail("cannot read " + path + ": " + std::strerror(errno));
    return false;
  }
  const bool one = std::string(layout.file) == "info.NNN";
  // Apart from info.NNN, an empty file passes and yields no records. With a length of 100, 300
  // bytes give three records and 250 are refused.
  if (one ? content.size() != layout.length : content.size() % layout.length != 0) {
    fail(path + " is " + std::to_string(content.size()) + " bytes long; a " + layout.title + " file holds " +
         (one ? "one record of " : "records of ") + std::to_string(layout.length) + " bytes");
    return false;
  }
  for (size_t at = 0; at < content.size(); at += layout.length) records->push_back(content.substr(at, layout.length));
  return true;
}

bool write_plain_records(const std::string& path, const std::vector<std::string>& records) {
  ReplacementFile out;
  if (!out.open(path)) {
    fail("cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  for (const std::string& r : records) {
    if (std::fwrite(r.data(), 1, r.size(), out.file()) != r.size()) {
      // Saved before abandon(), whose own calls could change errno.
      const int err = errno;
      out.abandon();
      fail("cannot write " + path + ": " + std::strerror(err));
      return false;
    }
  }
  if (!out.commit()) {
    fail("cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace zt::ztutil
