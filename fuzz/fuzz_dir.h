// Shared by the fuzz targets: one scratch directory per process, in memory
// when the machine has /dev/shm, so that a run writes no disk.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace zt::fuzz {

// Removed when the fuzzer ends normally (a crash leaves it for a look).
inline const std::string& scratch_dir(const char* name) {
  static const std::string dir = [name] {
    std::string shm = std::string("/dev/shm/zt-fuzz-") + name + "-XXXXXX";
    std::string tmp = std::string("/tmp/zt-fuzz-") + name + "-XXXXXX";
    char* made = mkdtemp(shm.data());
    if (made == nullptr) made = mkdtemp(tmp.data());
    if (made == nullptr) std::abort();
    return std::string(made);
  }();
  // Registered after `dir` is made, so it runs before `dir` is destroyed.
  static const bool removed_at_exit = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return true;
  }();
  (void)removed_at_exit;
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
