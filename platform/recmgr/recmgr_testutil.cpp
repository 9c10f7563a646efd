/*
 * Builds Create specifications byte by byte, passes them to BTRV, and selects the storage engine
 * through ZTSERVER. A specification is a file block, then one block per key segment in key order,
 * then the alternate sequence if a segment wants it. EngineTest holds an EngineChoice while a test
 * runs; that changes the environment of the whole process, so choices must nest and not overlap
 * across threads.
 */
#include "platform/recmgr/recmgr_testutil.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/recmgr/btrv.h"

namespace zt {

namespace {

// Low byte first whatever the host's order: 4096 (0x1000) is stored as 00 10. The string must
// already reach at + 1.
void put_u16(std::string* out, size_t at, uint16_t v) {
  (*out)[at] = static_cast<char>(v & 0xFF);
  (*out)[at + 1] = static_cast<char>(v >> 8);
}

}  // namespace

std::string build_file_spec(uint16_t record_length, const std::vector<TestKey>& keys, uint16_t file_flags) {
  std::string out(kSpecFileBlockSize, '\0');
  put_u16(&out, 0, record_length);
  put_u16(&out, 2, 4096);
  put_u16(&out, 4, static_cast<uint16_t>(keys.size()));
  put_u16(&out, 10, file_flags);
  bool alt = false;
  for (const TestKey& key : keys) {
    for (size_t i = 0; i < key.size(); ++i) {
      const TestSegment& s = key[i];
      uint16_t flags = s.flags;
      // Marks each segment but the key's last, which is how the flat list of blocks shows where a
      // key ends.
      if (i + 1 < key.size()) flags |= kSegMoreSegments;
      if (s.type != 0) flags |= kSegExtendedType;
      if (flags & kSegAltCollate) alt = true;
      std::string seg(kSpecSegmentBlockSize, '\0');
      put_u16(&seg, 0, s.position);
      put_u16(&seg, 2, s.length);
      put_u16(&seg, 4, flags);
      seg[10] = static_cast<char>(s.type);
      seg[11] = static_cast<char>(s.null_value);
      out += seg;
    }
  }
  if (alt) {
    out.push_back(static_cast<char>(kAltSequenceMark));
    out += "UPPERALT";
    // Each byte's entry is its sort weight: 'a' (97) gives 97 - 97 + 65 = 65, the weight of 'A',
    // so the two sort as equal.
    for (int c = 0; c < 256; ++c) out.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
  }
  return out;
}

std::string case_header_file_spec() {
  const uint16_t dup = kSegDuplicates | kSegModifiable;
  std::vector<TestKey> keys(13);
  // Positions count from 1, so {2, 30} covers bytes 2 to 31 and the next segment starts at 32.
  keys[0] = {{2, 30, kSegModifiable}, {32, 9, kSegModifiable}};
  keys[1] = {{62, 2, dup, kTypeInteger}, {64, 16, dup}, {45, 4, dup, kTypeDate}};
  keys[2] = {{80, 20, dup}};
  keys[3] = {{100, 10, dup}};
  keys[4] = {{110, 8, dup}};
  keys[5] = {{118, 12, dup}};
  keys[6] = {{62, 2, dup, kTypeInteger}, {64, 16, dup}, {1, 1, dup},
             {58, 4, dup | kSegNullAny, kTypeDate, 0}};
  keys[7] = {{130, 6, dup}};
  keys[8] = {{136, 15, dup}};
  keys[9] = {{32, 9, kSegModifiable}, {2, 30, kSegModifiable}};
  keys[10] = {{151, 4, dup, kTypeDate}};
  keys[11] = {{155, 3, dup}};
  keys[12] = {{158, 25, dup}};
  return build_file_spec(937, keys, 8);
}

int create_file(const std::string& path, const std::string& spec) {
  // BTRV takes writable buffers, so it works on copies and the caller's strings stay unchanged.
  std::string p = path;
  std::string s = spec;
  uint16_t len = static_cast<uint16_t>(s.size());
  return BTRV(kOpCreate, nullptr, s.data(), &len, p.data(), 0);
}

namespace {

// Scratch directories of this test program, removed when it ends (not by
// forked children, which share them with the parent).
struct ScratchDirs {
  pid_t owner = getpid();
  std::vector<std::string> dirs;
  ~ScratchDirs() {
    if (getpid() != owner) return;
    std::error_code ec;
    for (const std::string& d : dirs) std::filesystem::remove_all(d, ec);
  }
};

ScratchDirs& scratch_dirs() {
  static ScratchDirs dirs;
  return dirs;
}

}  // namespace

std::string make_scratch_dir() {
  char tmpl[] = "/tmp/zt-recmgr-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  // The shared /tmp is not recorded in the list, so the cleanup at exit never removes it.
  if (dir == nullptr) return "/tmp";
  scratch_dirs().dirs.push_back(dir);
  return dir;
}

std::string test_server_conninfo() {
  const char* v = std::getenv("ZT_TEST_PGSERVER");
  return v != nullptr ? std::string(v) : std::string();
}

EngineChoice::EngineChoice(Engine engine) {
  const char* v = std::getenv("ZTSERVER");
  // Kept apart from the value, so that an unset variable and an empty one are each restored as
  // they were.
  had_ = v != nullptr;
  if (had_) saved_ = v;
  if (engine == Engine::kSqlite) {
    unsetenv("ZTSERVER");
    return;
  }
  std::string conninfo = test_server_conninfo();
  // With no test server ZTSERVER keeps its earlier value, and EngineTest skips the test.
  available_ = !conninfo.empty();
  if (available_) setenv("ZTSERVER", conninfo.c_str(), 1);
}

EngineChoice::~EngineChoice() {
  if (had_) setenv("ZTSERVER", saved_.c_str(), 1);
  else unsetenv("ZTSERVER");
}

void EngineTest::SetUp() {
  choice_ = std::make_unique<EngineChoice>(GetParam());
  if (!choice_->available())
    GTEST_SKIP() << "no test database server: set ZT_TEST_PGSERVER to a connection string (make test starts one)";
}

std::string engine_name(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::kSqlite ? "Sqlite" : "Server";
}

}  // namespace zt
