// ztutil save FILE SEQFILE [KEY]
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "data/package_files.h"
#include "tools/ztutil/seqfile.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

int cmd_save(const Args& args) {
  if (args.size() < 2 || args.size() > 3) return fail("usage: ztutil save FILE SEQFILE [KEY]");
  const std::string& path = args[0];
  const std::string& seq_path = args[1];
  int key = 0;
  if (args.size() == 3) {
    char* end = nullptr;
    long k = std::strtol(args[2].c_str(), &end, 10);
    if (args[2].empty() || *end != '\0' || k < 0 || k > 118) return fail("KEY must be a key number, not \"" + args[2] + "\"");
    key = static_cast<int>(k);
  }
  // Written beside the target first, so that a failed save leaves no
  // partial file in its place.
  std::string tmp = seq_path + ".tmp";
  std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
  if (!out) return fail("cannot write " + tmp);
  size_t count = 0;
  int status = read_records(path, key, [&](std::string_view rec) {
    std::string s = seq_record(rec);
    out.write(s.data(), static_cast<std::streamsize>(s.size()));
    ++count;
  });
  out.close();
  if (status != 0) {
    std::remove(tmp.c_str());
    return fail("cannot read " + path + " by key " + std::to_string(key) + ": " + status_words(status));
  }
  if (!out || std::rename(tmp.c_str(), seq_path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return fail("cannot write " + seq_path);
  }
  std::printf("saved %zu records of %s to %s\n", count, path.c_str(), seq_path.c_str());
  return 0;
}

}  // namespace zt::ztutil
