// Fuzz target: the sequential load format of the data utility.  Any bytes
// give records or the first fault with its line and offset; records that
// parse are never empty nor longer than the format allows.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ztutil/seqfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> records;
  zt::ztutil::SeqFault fault;
  if (!zt::ztutil::parse_seq_file(in, &records, &fault)) {
    if (!records.empty() || fault.what.empty() || fault.offset > size || fault.line == 0) std::abort();
    return 0;
  }
  size_t bytes = 0;
  for (const std::string& r : records) {
    if (r.empty() || r.size() > zt::ztutil::kMaxSeqRecord) std::abort();
    bytes += r.size();
  }
  if (bytes > size) std::abort();
  return 0;
}
