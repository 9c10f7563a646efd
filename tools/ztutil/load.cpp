// ztutil load FILE SEQFILE
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "data/package_files.h"
#include "tools/ztutil/seqfile.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

int cmd_load(const Args& args) {
  if (args.size() != 2) return fail("usage: ztutil load FILE SEQFILE");
  const std::string& path = args[0];
  const std::string& seq_path = args[1];
  std::ifstream in(seq_path, std::ios::binary);
  if (!in) return fail("cannot open " + seq_path);
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return fail("cannot read " + seq_path);

  // The whole file is checked before anything goes in.
  std::vector<std::string> records;
  SeqFault fault;
  if (!parse_seq_file(content.str(), &records, &fault))
    return fail(seq_path + ": line " + std::to_string(fault.line) + ", byte " + std::to_string(fault.offset) + ": " +
                fault.what + "; nothing loaded");

  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    std::string kind = kind_of_path(path);
    if (find_package_file(kind) == nullptr)
      return fail(path + " does not exist and \"" + kind +
                  "\" is not one of the package's files; create it first: ztutil create FILE KIND");
    int status = create_package_file(path, kind, false);
    if (status != 0) return fail("cannot create " + path + ": " + status_words(status));
  }
  size_t failed = 0;
  int status = insert_records(path, records, &failed);
  if (status != 0) {
    if (failed < records.size())
      return fail(path + ": record " + std::to_string(failed + 1) + " (line " + std::to_string(failed + 1) + " of " +
                  seq_path + ") refused: " + status_words(status) + "; nothing loaded");
    return fail("cannot load " + path + ": " + status_words(status));
  }
  std::printf("loaded %zu records into %s\n", records.size(), path.c_str());
  return 0;
}

}  // namespace zt::ztutil
