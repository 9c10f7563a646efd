// Shared by the fuzz targets: one scratch directory per process, in memory
// when the machine has /dev/shm, so that a run writes no disk.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace zt::fuzz {

inline const std::string& scratch_dir(const char* name) {
  static std::string dir = [name] {
    std::string shm = std::string("/dev/shm/zt-fuzz-") + name + "-XXXXXX";
    std::string tmp = std::string("/tmp/zt-fuzz-") + name + "-XXXXXX";
    if (char* made = mkdtemp(shm.data())) return std::string(made);
    if (char* made = mkdtemp(tmp.data())) return std::string(made);
    std::abort();
  }();
  return dir;
}

// Writes the bytes to `path` (whole file replaced).
inline void write_file(const std::string& path, const void* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

// A key script of `n` Enter keys: every message the code under test shows
// waits for one key, and an exhausted script would end the process.
inline std::string enter_keys(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "<Enter>";
  return s;
}

}  // namespace zt::fuzz
