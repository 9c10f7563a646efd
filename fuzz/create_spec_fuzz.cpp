// Fuzz target: the file specification block handed to the record manager's
// Create operation.  Any bytes must give a status, never a crash; a file
// that was created must then take a record, answer Stat and close.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_dir.h"
#include "platform/recmgr/btrv.h"

namespace {

// Memory-backed when the machine has it: each run creates a database.
std::string temp_path() {
  static const std::string path = zt::fuzz::scratch_dir("create") + "/f";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  std::string path = temp_path();
  std::vector<uint8_t> spec(data, data + size);
  spec.resize(size + 1);  // room so that a zero-length spec is still addressable
  uint8_t pos[zt::kPosBlockSize] = {};
  char key[zt::kKeyBufferSize + 1] = {};
  std::strncpy(key, path.c_str(), zt::kKeyBufferSize);
  uint16_t len = static_cast<uint16_t>(size);
  int st = zt::BTRV(zt::kOpCreate, pos, spec.data(), &len, key, 0);
  if (st != 0) return 0;

  std::strncpy(key, path.c_str(), zt::kKeyBufferSize);
  uint8_t owner[1] = {0};
  len = 0;
  if (zt::BTRV(zt::kOpOpen, pos, owner, &len, key, 0) != 0) return 0;
  std::vector<uint8_t> rec(4096, 0x41);
  uint8_t keybuf[zt::kKeyBufferSize] = {};
  len = static_cast<uint16_t>(rec.size());
  (void)zt::BTRV(zt::kOpInsert, pos, rec.data(), &len, keybuf, 0);
  len = static_cast<uint16_t>(rec.size());
  (void)zt::BTRV(zt::kOpGetFirst, pos, rec.data(), &len, keybuf, 0);
  std::vector<uint8_t> stat(4096);
  len = static_cast<uint16_t>(stat.size());
  (void)zt::BTRV(zt::kOpStat, pos, stat.data(), &len, keybuf, 0);
  len = 0;
  (void)zt::BTRV(zt::kOpClose, pos, nullptr, &len, nullptr, 0);
  unlink(path.c_str());
  return 0;
}
