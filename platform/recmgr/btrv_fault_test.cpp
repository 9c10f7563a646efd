// Fault hunting in the record manager: positioning after writes, several
// position blocks on one file, short buffers, key types at their extremes,
// damaged files, descriptors, killed and failing writers.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/recmgr_testutil.h"

namespace zt {
namespace {

// A small file of 16-byte records:
//   0 name (8)   key 0, unique
//   8 group (1)  key 1, duplicates
//   9 filler (7)
constexpr uint16_t kLen = 16;

std::string small_spec() {
  return build_file_spec(kLen, {{{1, 8, kSegModifiable}}, {{9, 1, kSegDuplicates | kSegModifiable}}});
}

std::string make_rec(const std::string& name, char group = 'g', char fill = '.') {
  std::string r(kLen, fill);
  std::string n = name.substr(0, 8);
  n.resize(8, ' ');
  r.replace(0, 8, n);
  r[8] = group;
  return r;
}

std::string name_of(const std::string& rec) {
  std::string n = rec.substr(0, 8);
  return n.substr(0, n.find_last_not_of(' ') + 1);
}

// One position block with its buffers.
struct Block {
  std::array<char, kPosBlockSize> pos{};
  std::string data;
  std::array<char, kKeyBufferSize + 1> key{};
  uint16_t len = 0;
  explicit Block(uint16_t rec_len = kLen) : data(rec_len, '\0') {}

  int open(const std::string& path, int mode = kModeNormal) {
    std::string p = path;
    return BTRV(kOpOpen, pos.data(), nullptr, nullptr, p.data(), mode);
  }
  int call(int op, int key_num, uint16_t size = 0) {
    len = size ? size : static_cast<uint16_t>(data.size());
    return BTRV(op, pos.data(), data.data(), &len, key.data(), key_num);
  }
  int insert(const std::string& rec) {
    data = rec;
    return call(kOpInsert, 0);
  }
  int update(const std::string& rec) {
    data = rec;
    return call(kOpUpdate, 0);
  }
  int get(int op, int key_num, const std::string& key_value = {}) {
    std::memcpy(key.data(), key_value.data(), key_value.size());
    return call(op, key_num);
  }
  int equal(const std::string& name) { return get(kOpGetEqual, 0, make_rec(name).substr(0, 8)); }
  int close() { return BTRV(kOpClose, pos.data(), nullptr, nullptr, nullptr, 0); }
  // Name of the record found, or "#status".
  std::string step(int op, int key_num = 0) {
    int st = call(op, key_num);
    return st == 0 ? name_of(data) : "#" + std::to_string(st);
  }
  std::vector<std::string> all(int key_num = 0) {
    std::vector<std::string> out;
    for (int st = get(kOpGetFirst, key_num); st == 0; st = get(kOpGetNext, key_num)) out.push_back(name_of(data));
    return out;
  }
};

std::string pos4(uint32_t p) { return std::string(reinterpret_cast<const char*>(&p), 4); }

class FaultTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (IsSkipped()) return;
    dir_ = make_scratch_dir();
    path_ = dir_ + "/small";
    ASSERT_EQ(create_file(path_, small_spec()), 0);
    ASSERT_EQ(f_.open(path_), 0);
    for (const char* n : {"B", "D", "F", "H", "J"}) ASSERT_EQ(f_.insert(make_rec(n)), 0);
  }
  void TearDown() override {
    (void)f_.close();
    EngineTest::TearDown();
  }
  std::string dir_, path_;
  Block f_;
};
INSTANTIATE_ENGINES(FaultTest);

class FaultFiles : public EngineTest {};
INSTANTIATE_ENGINES(FaultFiles);

// Get Next / Get Previous go on from the current record's place in the key
// of the last positioning call, wherever an Update or Delete left it.
TEST_P(FaultTest, NextAndPreviousAfterUpdateAndDelete) {
  struct Case {
    const char* what;
    const char* start;          // Get Equal on this name (empty: Get Last)
    const char* update_to;      // rename the current record (null: delete it)
    std::string next, previous;  // Get Next, then (from a fresh start) Get Previous
  } cases[] = {
      {"renamed forward past the others", "D", "Z", "#9", "J"},
      {"renamed back before the first", "H", "A", "B", "#9"},
      {"renamed within its neighbours", "D", "E", "F", "B"},
      {"deleted in the middle", "F", nullptr, "H", "D"},
      {"deleted last", "", nullptr, "#9", "H"},
      {"deleted first", "B", nullptr, "D", "#9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int dir = 0; dir < 2; ++dir) {
      TearDown();
      SetUp();
      ASSERT_EQ(*c.start ? f_.equal(c.start) : f_.get(kOpGetLast, 0), 0);
      if (c.update_to) {
        ASSERT_EQ(f_.update(make_rec(c.update_to)), 0);
      } else {
        ASSERT_EQ(f_.call(kOpDelete, 0), 0);
      }
      EXPECT_EQ(f_.step(dir == 0 ? kOpGetNext : kOpGetPrevious), dir == 0 ? c.next : c.previous);
    }
  }
  // A renamed record is found once, under its new name only.
  TearDown();
  SetUp();
  ASSERT_EQ(f_.equal("D"), 0);
  ASSERT_EQ(f_.update(make_rec("Z")), 0);
  EXPECT_EQ(f_.all(), (std::vector<std::string>{"B", "F", "H", "J", "Z"}));
  EXPECT_EQ(f_.all(1), (std::vector<std::string>{"B", "Z", "F", "H", "J"}));
}

// Duplicates keep their insertion order across a Delete in the middle of
// the run, in both directions.
TEST_P(FaultTest, DeleteInsideARunOfDuplicates) {
  ASSERT_EQ(f_.get(kOpGetFirst, 1), 0);          // B
  ASSERT_EQ(f_.step(kOpGetNext, 1), "D");
  ASSERT_EQ(f_.call(kOpDelete, 1), 0);
  EXPECT_EQ(f_.step(kOpGetNext, 1), "F");
  ASSERT_EQ(f_.step(kOpGetNext, 1), "H");
  ASSERT_EQ(f_.call(kOpDelete, 1), 0);
  EXPECT_EQ(f_.step(kOpGetPrevious, 1), "F");
  EXPECT_EQ(f_.step(kOpGetPrevious, 1), "B");
  EXPECT_EQ(f_.step(kOpGetPrevious, 1), "#9");
}

// Two position blocks on one file in one process each keep their own
// position; what one writes the other finds when it next positions.
TEST_P(FaultTest, TwoBlocksOnOneFile) {
  Block g;
  ASSERT_EQ(g.open(path_), 0);
  ASSERT_EQ(f_.get(kOpGetFirst, 0), 0);
  ASSERT_EQ(g.get(kOpGetLast, 0), 0);
  EXPECT_EQ(f_.step(kOpGetNext), "D");
  EXPECT_EQ(g.step(kOpGetPrevious), "H");
  ASSERT_EQ(g.insert(make_rec("E")), 0);
  EXPECT_EQ(f_.equal("E"), 0);
  EXPECT_EQ(f_.step(kOpGetNext), "F");
  // g deletes the record f stands on: f goes on from its place.
  ASSERT_EQ(g.equal("F"), 0);
  ASSERT_EQ(g.call(kOpDelete, 0), 0);
  EXPECT_EQ(f_.call(kOpUpdate, 0), kStatusInvalidPositioning);
  EXPECT_EQ(f_.step(kOpGetPrevious), "E");
  // A block that last read by position still sees the other's writes.
  ASSERT_EQ(f_.call(kOpGetPosition, 0), 0);
  f_.data.resize(4);
  f_.data.resize(kLen);
  ASSERT_EQ(f_.call(kOpGetDirect, 0), 0);
  ASSERT_EQ(g.insert(make_rec("C")), 0);
  ASSERT_EQ(f_.equal("C"), 0);
  ASSERT_EQ(f_.call(kOpGetPosition, 0), 0);
  std::string pos_c = f_.data.substr(0, 4);
  ASSERT_EQ(f_.call(kOpGetDirect, 0), 0);
  ASSERT_EQ(g.equal("C"), 0);
  ASSERT_EQ(g.call(kOpDelete, 0), 0);
  EXPECT_EQ(f_.equal("C"), kStatusKeyNotFound);
  f_.data.replace(0, 4, pos_c);
  EXPECT_EQ(f_.call(kOpGetDirect, 0), kStatusInvalidRecordAddress);
  std::string stat(256, '\0');
  uint16_t sl = static_cast<uint16_t>(stat.size());
  ASSERT_EQ(BTRV(kOpStat, f_.pos.data(), stat.data(), &sl, f_.key.data(), 0), 0);
  uint32_t count;
  std::memcpy(&count, &stat[6], 4);
  EXPECT_EQ(count, 5u);  // B D E H J
  ASSERT_EQ(g.close(), 0);
}

TEST_P(FaultTest, GetDirectOnPositionsThatHoldNothing) {
  ASSERT_EQ(f_.equal("F"), 0);
  ASSERT_EQ(f_.call(kOpGetPosition, 0), 0);
  std::string pos_f = f_.data.substr(0, 4);
  ASSERT_EQ(f_.call(kOpDelete, 0), 0);
  struct Case {
    const char* what;
    std::string pos;
    int key;
    uint16_t size;
    int status;
  } cases[] = {
      {"deleted record", pos_f, 0, kLen, kStatusInvalidRecordAddress},
      {"position 0", pos4(0), 0, kLen, kStatusInvalidRecordAddress},
      {"highest position", pos4(0xFFFFFFFF), 0, kLen, kStatusInvalidRecordAddress},
      {"bad key number", pos_f, 2, kLen, kStatusInvalidKeyNumber},
      {"buffer under 4 bytes", pos_f, 0, 3, kStatusDataBufferTooShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(f_.equal("H"), 0);
    f_.data.replace(0, 4, c.pos);
    EXPECT_EQ(f_.call(kOpGetDirect, c.key, c.size), c.status);
    // The current record stays H.
    EXPECT_EQ(f_.step(kOpGetNext), "J");
  }
  // A position taken in another file reads whatever record that file keeps
  // there, whole, or answers 43; it never crashes.
  std::string other = dir_ + "/other";
  ASSERT_EQ(create_file(other, small_spec()), 0);
  Block o;
  ASSERT_EQ(o.open(other), 0);
  ASSERT_EQ(o.insert(make_rec("Q")), 0);
  ASSERT_EQ(o.call(kOpGetPosition, 0), 0);
  f_.data.replace(0, 4, o.data.substr(0, 4));
  int st = f_.call(kOpGetDirect, 0);
  EXPECT_TRUE(st == 0 || st == kStatusInvalidRecordAddress) << st;
  if (st == 0) {
    EXPECT_EQ(f_.len, kLen);
  }
  ASSERT_EQ(o.close(), 0);
}

// A key-only call leaves the data buffer and the data length alone and
// still positions for Get Next.
TEST_P(FaultTest, KeyOnlyOperationsPosition) {
  struct Case {
    int op;
    std::string key;
    std::string found, next;
  } cases[] = {
      {kOpGetEqual, "F       ", "F", "H"},   {kOpGetGreater, "F       ", "H", "J"},
      {kOpGetLess, "F       ", "D", "F"},    {kOpGetLessOrEqual, "G       ", "F", "H"},
      {kOpGetFirst, "", "B", "D"},           {kOpGetLast, "", "J", "#9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    f_.data.assign(kLen, 'x');
    std::memcpy(f_.key.data(), c.key.data(), c.key.size());
    uint16_t len = 3;
    ASSERT_EQ(BTRV(c.op + kOpKeyOnlyBias, f_.pos.data(), f_.data.data(), &len, f_.key.data(), 0), 0);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(f_.data, std::string(kLen, 'x'));
    EXPECT_EQ(name_of(std::string(f_.key.data(), 8) + std::string(8, ' ')), c.found);
    // No data buffer at all is fine for a key-only call.
    ASSERT_EQ(BTRV(kOpGetEqual + kOpKeyOnlyBias, f_.pos.data(), nullptr, nullptr, f_.key.data(), 0), 0);
    EXPECT_EQ(f_.step(kOpGetNext), c.next);
  }
}

// Key buffers exactly as long as the key: nothing is read or written past
// them (the sanitizer build watches this).
TEST_P(FaultTest, KeyBufferExactlyTheKeyLength) {
  std::vector<char> key(8);
  std::memcpy(key.data(), "F       ", 8);
  uint16_t len = kLen;
  ASSERT_EQ(BTRV(kOpGetEqual, f_.pos.data(), f_.data.data(), &len, key.data(), 0), 0);
  for (int op : {kOpGetNext, kOpGetPrevious, kOpGetGreaterOrEqual, kOpGetLast}) {
    len = kLen;
    EXPECT_EQ(BTRV(op, f_.pos.data(), f_.data.data(), &len, key.data(), 0), 0) << op;
  }
  std::vector<char> one(1, 'g');
  len = kLen;
  EXPECT_EQ(BTRV(kOpGetEqual, f_.pos.data(), f_.data.data(), &len, one.data(), 1), 0);
  len = kLen;
  EXPECT_EQ(BTRV(kOpGetNext, f_.pos.data(), f_.data.data(), &len, one.data(), 1), 0);
}

// A read that answers 22 returns nothing and moves nothing: the retry with
// a buffer of the right size returns the very record that did not fit.
TEST_P(FaultTest, ShortDataBufferThenRetry) {
  struct Case {
    const char* what;
    int op;
    std::string want;
  } cases[] = {
      {"get next", kOpGetNext, "F"},          {"get previous", kOpGetPrevious, "B"},
      {"get greater", kOpGetGreater, "F"},    {"step next", kOpStepNext, "F"},
      {"get equal", kOpGetEqual, "D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(f_.equal("D"), 0);
    f_.data.assign(kLen, 'x');
    std::memcpy(f_.key.data(), "D       ", 8);
    EXPECT_EQ(f_.call(c.op, 0, kLen - 1), kStatusDataBufferTooShort);
    EXPECT_EQ(f_.data, std::string(kLen, 'x'));
    std::memcpy(f_.key.data(), "D       ", 8);
    ASSERT_EQ(f_.call(c.op, 0), 0);
    EXPECT_EQ(name_of(f_.data), c.want);
    EXPECT_EQ(f_.len, kLen);
  }
}

// What Insert stores for a data length other than the record length.
TEST_P(FaultFiles, InsertDataLength) {
  std::string dir = make_scratch_dir();
  ASSERT_EQ(create_file(dir + "/fixed", small_spec()), 0);
  ASSERT_EQ(create_file(dir + "/var", build_file_spec(kLen, {{{1, 8}}}, 1)), 0);
  Block f(64), v(64);
  ASSERT_EQ(f.open(dir + "/fixed"), 0);
  ASSERT_EQ(v.open(dir + "/var"), 0);
  std::string longer = make_rec("LONG") + std::string(48, 'y');
  // Fixed length: the record length is stored, the rest ignored; a shorter
  // one is refused and nothing is stored.
  f.data = longer;
  ASSERT_EQ(f.call(kOpInsert, 0, 64), 0);
  f.data = make_rec("SHORT");
  EXPECT_EQ(f.call(kOpInsert, 0, kLen - 1), kStatusDataBufferTooShort);
  f.data.assign(64, '\0');
  EXPECT_EQ(f.all(), std::vector<std::string>{"LONG"});
  ASSERT_EQ(f.equal("LONG"), 0);
  EXPECT_EQ(f.len, kLen);
  EXPECT_EQ(f.data.substr(0, kLen), make_rec("LONG"));
  // Variable length: all of it is stored and read back; a read into a
  // buffer too short for it answers 22.
  v.data = longer;
  ASSERT_EQ(v.call(kOpInsert, 0, 64), 0);
  v.data = make_rec("SHORT");
  EXPECT_EQ(v.call(kOpInsert, 0, kLen - 1), kStatusDataBufferTooShort);
  v.data.assign(64, '\0');
  ASSERT_EQ(v.equal("LONG"), 0);
  EXPECT_EQ(v.len, 64);
  EXPECT_EQ(v.data, longer);
  EXPECT_EQ(v.call(kOpGetFirst, 0, 63), kStatusDataBufferTooShort);
  ASSERT_EQ(f.close(), 0);
  ASSERT_EQ(v.close(), 0);
}

// Key types at their extremes, descending duplicates and overlapping
// segments: the walk forward and the walk back give the same order.
TEST_P(FaultFiles, KeyOrdersAtTheExtremes) {
  auto le = [](uint64_t v, int n) {
    std::string s(n, '\0');
    for (int i = 0; i < n; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
  };
  auto date = [&](int d, int m, int y) { return le(d, 1) + le(m, 1) + le(y, 2); };
  struct Case {
    const char* what;
    TestKey key;             // over the 8-byte value at position 2
    std::vector<std::string> values;  // in key order
  } cases[] = {
      {"8-byte integers",
       {{2, 8, 0, kTypeInteger}},
       {le(0x8000000000000000ULL, 8), le(-2LL, 8), le(-1LL, 8), le(0, 8), le(1, 8), le(0x7FFFFFFFFFFFFFFFULL, 8)}},
      {"1-byte integers", {{2, 1, 0, kTypeInteger}}, {le(0x80, 1), le(0xFF, 1), le(0, 1), le(0x7F, 1)}},
      {"8-byte unsigned", {{2, 8, 0, kTypeUnsignedBinary}}, {le(0, 8), le(1, 8), le(1ULL << 63, 8), le(~0ULL, 8)}},
      {"dates, odd ones too",
       {{2, 4, 0, kTypeDate}},
       {date(1, 1, 0), date(31, 12, 0), date(0, 0, 1), date(1, 13, 1999), date(1, 1, 2000), date(255, 255, 65535)}},
      {"descending integers", {{2, 4, kSegDescending, kTypeInteger}},
       {le(0x7FFFFFFF, 4), le(1, 4), le(0, 4), le(-1LL, 4), le(0x80000000, 4)}},
      {"overlapping segments", {{2, 2}, {3, 2}}, {"AB", "AC", "BA", "BB"}},
  };
  std::string dir = make_scratch_dir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestKey key = c.key;
    for (TestSegment& s : key) s.flags |= kSegDuplicates;
    std::string path = dir + "/k";
    ASSERT_EQ(create_file(path, build_file_spec(10, {{{1, 1}}, key})), 0);
    Block b(10);
    ASSERT_EQ(b.open(path), 0);
    // Stored in reverse key order, each value twice: duplicates come back
    // in the order they were stored.
    for (size_t i = c.values.size(); i-- > 0;) {
      for (char tag : {'x', 'y'}) {
        std::string r(10, '\0');
        r[0] = static_cast<char>('a' + i * 2 + (tag - 'x'));
        r.replace(1, c.values[i].size(), c.values[i]);
        b.data = r;
        ASSERT_EQ(b.call(kOpInsert, 1), 0);
      }
    }
    std::string forward, back;
    for (int st = b.get(kOpGetFirst, 1); st == 0; st = b.get(kOpGetNext, 1)) forward += b.data[0];
    for (int st = b.get(kOpGetLast, 1); st == 0; st = b.get(kOpGetPrevious, 1)) back.insert(back.begin(), b.data[0]);
    std::string want;
    for (size_t i = 0; i < c.values.size(); ++i) want += {static_cast<char>('a' + i * 2), static_cast<char>('b' + i * 2)};
    EXPECT_EQ(forward, want);
    EXPECT_EQ(back, want);
    // Get Equal finds each value's first duplicate.
    for (size_t i = 0; i < c.values.size(); ++i) {
      std::string r(10, '\0'), k;
      r.replace(1, c.values[i].size(), c.values[i]);
      for (const TestSegment& s : c.key) k += r.substr(s.position - 1, s.length);
      ASSERT_EQ(b.get(kOpGetEqual, 1, k), 0) << i;
      EXPECT_EQ(b.data[0], static_cast<char>('a' + i * 2)) << i;
    }
    ASSERT_EQ(b.close(), 0);
  }
}


int exec_sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open(path.c_str(), &db);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Walks every key and steps through every record; true when each call
// answers 0, 9 or 2 (never anything else, never a crash).
bool survives_every_read(Block& b, int keys, int* io_errors) {
  for (int key = -1; key < keys; ++key) {
    int st = key < 0 ? b.call(kOpStepFirst, 0) : b.get(kOpGetFirst, key);
    while (st == 0) st = key < 0 ? b.call(kOpStepNext, 0) : b.get(kOpGetNext, key);
    if (st == kStatusIoError) ++*io_errors;
    if (st != kStatusEndOfFile && st != kStatusIoError) return false;
  }
  return true;
}

// Files that are not, or no longer, sound data files: Open answers a
// status, or later calls answer 2; nothing crashes.
TEST(FaultSqliteFiles, DamagedAndForeignFiles) {
  EngineChoice sqlite(Engine::kSqlite);
  std::string dir = make_scratch_dir();
  std::string good = dir + "/good";
  ASSERT_EQ(create_file(good, small_spec()), 0);
  {
    Block b;
    ASSERT_EQ(b.open(good), 0);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(b.insert(make_rec(std::string("N").append(std::to_string(i)), 'a' + i % 3)), 0);
    ASSERT_EQ(b.close(), 0);
  }
  ASSERT_EQ(exec_sql(good, "PRAGMA wal_checkpoint(TRUNCATE)"), SQLITE_OK);
  std::string pristine = read_all(good);
  ASSERT_GT(pristine.size(), 3 * 4096u);
  struct Case {
    const char* what;
    size_t keep;      // bytes of the pristine file kept (0: all)
    const char* sql;  // then applied to it
    std::vector<int> open_status;  // acceptable answers of Open
  } cases[] = {
      {"empty file", 1, nullptr, {kStatusNotRecordManagerFile}},
      {"header only", 100, nullptr, {kStatusIoError, kStatusNotRecordManagerFile}},
      {"cut in the second page", 4096 + 1000, nullptr, {0, kStatusIoError}},
      {"cut in the middle", pristine.size() / 2 + 7, nullptr, {0, kStatusIoError}},
      {"format mark changed", 0, "UPDATE zt_meta SET value = 'other' WHERE name = 'format'",
       {kStatusNotRecordManagerFile}},
      {"specification gone", 0, "DELETE FROM zt_meta WHERE name = 'spec'", {kStatusIoError}},
      {"specification garbled", 0, "UPDATE zt_meta SET value = x'0100' WHERE name = 'spec'", {kStatusIoError}},
      {"specification outside the record", 0,
       "UPDATE zt_meta SET value = x'0200001001000000000000000000000001000800020000000000000000000000' "
       "WHERE name = 'spec'",
       {kStatusIoError}},
      {"metadata table gone", 0, "DROP TABLE zt_meta", {kStatusNotRecordManagerFile}},
      {"key table gone", 0, "DROP TABLE key_1", {0}},
      {"records cut short", 0, "UPDATE records SET data = substr(data, 1, 3) WHERE id % 7 = 0", {0}},
      {"records made text", 0, "UPDATE records SET data = 'x' WHERE id % 5 = 0", {0}},
      {"key rows without records", 0, "DELETE FROM records WHERE id % 3 = 0", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir + "/bad";
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((path + suffix).c_str());
    std::string bytes = c.keep ? pristine.substr(0, c.keep == 1 ? 0 : c.keep) : pristine;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    if (c.sql) {
      ASSERT_EQ(exec_sql(path, c.sql), SQLITE_OK);
    }
    Block b;
    int st = b.open(path);
    EXPECT_NE(std::find(c.open_status.begin(), c.open_status.end(), st), c.open_status.end()) << st;
    if (st != 0) continue;
    int io_errors = 0;
    EXPECT_TRUE(survives_every_read(b, 2, &io_errors));
    // Writes either work or answer a status; the file stays closable.
    int ins = b.insert(make_rec("NEW"));
    EXPECT_TRUE(ins == 0 || ins == kStatusIoError) << ins;
    if (b.get(kOpGetFirst, 0) == 0) {
      int del = b.call(kOpDelete, 0);
      EXPECT_TRUE(del == 0 || del == kStatusIoError) << del;
    }
    EXPECT_EQ(b.close(), 0);
  }
}

TEST_P(FaultTest, CloseTwiceAndCopiedBlocks) {
  // A copy of the block is the same open file with the same position.
  Block copy = f_;
  ASSERT_EQ(f_.equal("D"), 0);
  copy.pos = f_.pos;
  EXPECT_EQ(copy.step(kOpGetNext), "F");
  EXPECT_EQ(f_.step(kOpGetNext), "H");
  ASSERT_EQ(f_.close(), 0);
  EXPECT_EQ(f_.close(), kStatusFileNotOpen);
  EXPECT_EQ(copy.close(), kStatusFileNotOpen);
  EXPECT_EQ(copy.get(kOpGetFirst, 0), kStatusFileNotOpen);
  // A block garbled by the caller refers to nothing.
  ASSERT_EQ(f_.open(path_), 0);
  Block garbled = f_;
  for (size_t i = 0; i < 16; i += 3) garbled.pos[i] ^= 0x5A;
  EXPECT_EQ(garbled.get(kOpGetFirst, 0), kStatusFileNotOpen);
  EXPECT_EQ(f_.step(kOpGetFirst), "B");
}

int open_descriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// Opening and closing a file many times, also while another block keeps
// it open, leaves no descriptors behind.
TEST_P(FaultTest, OpenCloseCyclesLeakNoDescriptors) {
  Block g;
  ASSERT_EQ(g.open(path_), 0);
  ASSERT_EQ(g.close(), 0);
  int before = open_descriptors();
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(g.open(path_, i % 2 ? kModeReadOnly : kModeNormal), 0) << i;
    ASSERT_EQ(g.get(kOpGetFirst, 0), 0);
    ASSERT_EQ(g.close(), 0);
  }
  EXPECT_LE(open_descriptors(), before + 2);
  ASSERT_EQ(f_.close(), 0);
  ASSERT_EQ(f_.open(path_), 0);
  EXPECT_LE(open_descriptors(), before + 2);
}

// ---------------------------------------------------------------------------
// Other processes.

template <typename F>
pid_t spawn_child(F body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

int wait_child(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every record once in every key, each key entry matching its record.
void expect_consistent(Block& b, size_t records) {
  for (int key = 0; key < 2; ++key) {
    SCOPED_TRACE(key);
    size_t n = 0;
    for (int st = b.get(kOpGetFirst, key); st == 0; st = b.get(kOpGetNext, key), ++n) {
      std::string rec = b.data;
      std::string k(b.key.data(), key == 0 ? 8 : 1);
      ASSERT_EQ(k, key == 0 ? rec.substr(0, 8) : rec.substr(8, 1));
    }
    EXPECT_EQ(n, records);
  }
}

// A forked child does not own its parent's open files: their position
// blocks find nothing there, while files the child opens itself work; the
// parent's own block goes on working after the child is gone.
TEST_P(FaultTest, ForkedChildHasNoneOfItsParentsFiles) {
  ASSERT_EQ(f_.get(kOpGetFirst, 0), 0);
  pid_t child = spawn_child([&] {
    if (f_.get(kOpGetFirst, 0) != kStatusFileNotOpen) return 1;
    Block own;
    if (own.open(path_) != 0 || own.step(kOpGetLast) != "J") return 2;
    // A grandchild again owns nothing of its parent's.
    pid_t grandchild = spawn_child([&] { return own.get(kOpGetFirst, 0) == kStatusFileNotOpen ? 0 : 1; });
    if (wait_child(grandchild) != 0) return 3;
    return own.close() == 0 ? 0 : 4;
  });
  EXPECT_EQ(wait_child(child), 0);
  EXPECT_EQ(f_.step(kOpGetNext), "D");
}

// A writer killed in the middle of its updates leaves every record whole,
// once in every key.
TEST_P(FaultTest, WriterKilledDuringUpdates) {
  for (int i = 0; i < 50; ++i) ASSERT_EQ(f_.insert(make_rec(std::string("U").append(std::to_string(i)), 'a')), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t writer = spawn_child([&] {
    close(fds[0]);
    Block w;
    if (w.open(path_) != 0) return 1;
    for (int round = 0;; ++round) {
      for (int st = w.get(kOpGetFirst, 1); st == 0; st = w.get(kOpGetNext, 1)) {
        std::string r = w.data;
        r[8] = static_cast<char>('a' + (r[8] - 'a' + 1) % 20);  // moves it in key 1
        r[9] = static_cast<char>('0' + round % 10);
        if (w.update(r) != 0) return 2;
      }
      if (write(fds[1], &round, sizeof round) != sizeof round) return 3;
    }
  });
  close(fds[1]);
  int round = 0;
  while (round < 3 && read(fds[0], &round, sizeof round) == sizeof round) {
  }
  usleep(3000);
  kill(writer, SIGKILL);
  close(fds[0]);
  EXPECT_EQ(wait_child(writer), -1);
  Block b;
  ASSERT_EQ(b.open(path_), 0);
  expect_consistent(b, 55);
  ASSERT_EQ(b.close(), 0);
}

// Two processes updating the same records at once: however their calls
// interleave, each record stays in every key exactly once.
TEST_P(FaultTest, ConcurrentUpdatesOfTheSameRecords) {
  auto body = [&](int seed) {
    return [&, seed] {
      Block w;
      if (w.open(path_) != 0) return 1;
      unsigned r = static_cast<unsigned>(seed);
      for (int i = 0; i < 400; ++i) {
        r = r * 1103515245 + 12345;
        const char* names[] = {"B", "D", "F"};
        if (w.equal(names[(r >> 16) % 3]) != 0) return 2;
        std::string rec = w.data;
        rec[8] = static_cast<char>('a' + (r >> 20) % 26);
        int st = w.update(rec);
        if (st != 0 && st != kStatusRecordInUse) return 3;
      }
      return w.close() == 0 ? 0 : 4;
    };
  };
  pid_t a = spawn_child(body(1)), b = spawn_child(body(2));
  EXPECT_EQ(wait_child(a), 0);
  EXPECT_EQ(wait_child(b), 0);
  expect_consistent(f_, 5);
}

// A long batch of accelerated inserts: a reader is never held up, sees no
// record twice, and after the writer is killed finds the committed
// records whole and in order, the uncommitted ones not at all.
TEST_P(FaultTest, AcceleratedBatchWithAReaderAndAKill) {
  std::string sort = dir_ + "/sort";
  ASSERT_EQ(create_file(sort, small_spec()), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t writer = spawn_child([&] {
    close(fds[0]);
    Block w;
    if (w.open(sort, kModeAccelerated) != 0) return 1;
    char name[16];
    for (int i = 0;; ++i) {
      std::snprintf(name, sizeof name, "%08d", i);
      if (w.insert(make_rec(name, 'a' + i % 7)) != 0) return 2;
      if (i == 100 && write(fds[1], &i, sizeof i) != sizeof i) return 3;
    }
  });
  close(fds[1]);
  int started = 0;
  ASSERT_EQ(read(fds[0], &started, sizeof started), static_cast<ssize_t>(sizeof started));
  close(fds[0]);
  Block r;
  ASSERT_EQ(r.open(sort, kModeReadOnly), 0);
  auto t0 = std::chrono::steady_clock::now();
  for (int round = 0; round < 5; ++round) {
    std::string last;
    for (int st = r.get(kOpGetFirst, 0); st == 0; st = r.get(kOpGetNext, 0)) {
      ASSERT_GT(r.data.substr(0, 8), last);
      last = r.data.substr(0, 8);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  }
  usleep(1200 * 1000);  // past the batch time bound: something is committed
  kill(writer, SIGKILL);
  EXPECT_EQ(wait_child(writer), -1);
  ASSERT_EQ(r.close(), 0);
  Block b;
  ASSERT_EQ(b.open(sort), 0);
  size_t n = 0;
  char name[16];
  for (int st = b.get(kOpGetFirst, 0); st == 0; st = b.get(kOpGetNext, 0), ++n) {
    std::snprintf(name, sizeof name, "%08zu", n);
    ASSERT_EQ(b.data, make_rec(name, static_cast<char>('a' + n % 7)));
  }
  EXPECT_GT(n, 100u);
  expect_consistent(b, n);
  ASSERT_EQ(b.insert(make_rec("ZZZZZZZZ")), 0);
  ASSERT_EQ(b.close(), 0);
}

// A sort file worked through as the reports do (read a record, delete it,
// read on) in accelerated mode: its own reads see its deletes at once, and
// other openers see them once an Update or Close has committed them.
TEST_P(FaultTest, AcceleratedDeletesBetweenReads) {
  std::string sort = dir_ + "/sort";
  ASSERT_EQ(create_file(sort, small_spec()), 0);
  Block w;
  ASSERT_EQ(w.open(sort, kModeAccelerated), 0);
  for (const char* n : {"A", "B", "C", "D", "E", "F"}) ASSERT_EQ(w.insert(make_rec(n)), 0);
  ASSERT_EQ(w.close(), 0);
  ASSERT_EQ(w.open(sort, kModeAccelerated), 0);
  ASSERT_EQ(w.equal("A"), 0);
  ASSERT_EQ(w.call(kOpDelete, 0), 0);
  EXPECT_EQ(w.step(kOpGetNext), "B");
  ASSERT_EQ(w.call(kOpDelete, 0), 0);
  EXPECT_EQ(w.equal("B"), kStatusKeyNotFound);
  EXPECT_EQ(w.all(), (std::vector<std::string>{"C", "D", "E", "F"}));

  Block r;
  ASSERT_EQ(r.open(sort, kModeReadOnly), 0);
  ASSERT_EQ(w.equal("C"), 0);
  ASSERT_EQ(w.update(make_rec("C", 'x')), 0);
  EXPECT_EQ(r.all(), (std::vector<std::string>{"C", "D", "E", "F"}));

  for (const char* n : {"D", "F"}) {
    ASSERT_EQ(w.equal(n), 0);
    ASSERT_EQ(w.call(kOpDelete, 0), 0);
  }
  EXPECT_EQ(w.all(), (std::vector<std::string>{"C", "E"}));
  ASSERT_EQ(w.close(), 0);
  EXPECT_EQ(r.all(), (std::vector<std::string>{"C", "E"}));
  ASSERT_EQ(r.close(), 0);
}

// A sort file read in key order while its batch of inserts is still open,
// as the collection report prints what it gathered: every record in order,
// and an insert in the middle of the reading is found by the next scan.
TEST_P(FaultTest, AcceleratedBatchReadInOrderWhileOpen) {
  std::string sort = dir_ + "/sort";
  ASSERT_EQ(create_file(sort, small_spec()), 0);
  Block w;
  ASSERT_EQ(w.open(sort, kModeAccelerated), 0);
  for (const char* n : {"D", "B", "F", "A", "C"}) ASSERT_EQ(w.insert(make_rec(n)), 0);
  EXPECT_EQ(w.all(), (std::vector<std::string>{"A", "B", "C", "D", "F"}));
  ASSERT_EQ(w.equal("B"), 0);
  EXPECT_EQ(w.step(kOpGetNext), "C");
  ASSERT_EQ(w.insert(make_rec("E")), 0);
  EXPECT_EQ(w.all(), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
  ASSERT_EQ(w.close(), 0);
  Block r;
  ASSERT_EQ(r.open(sort, kModeReadOnly), 0);
  EXPECT_EQ(r.all(), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
  ASSERT_EQ(r.close(), 0);
}

// The disk fills up (a file size limit in a child process): a refused
// write answers a status, what was acknowledged stays, and a Close that
// cannot commit the last inserts does not answer success.
TEST_P(FaultTest, WritesFailingForLackOfSpace) {
  if (engine() == Engine::kServer) GTEST_SKIP() << "the server keeps the records: no file here fills up";
  struct Case {
    int mode;
    int inserts;  // attempted
    rlim_t limit;
  } cases[] = {{kModeNormal, 100000, 256 * 1024}, {kModeAccelerated, 3000, 64 * 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string path = dir_ + "/full" + std::to_string(-c.mode);
    ASSERT_EQ(create_file(path, small_spec()), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t writer = spawn_child([&] {
      close(fds[0]);
      signal(SIGXFSZ, SIG_IGN);
      Block w;
      if (w.open(path, c.mode) != 0) return 1;
      rlimit lim{c.limit, c.limit};
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 2;
      char name[16];
      int st = 0, acknowledged = 0;
      for (int i = 0; i < c.inserts && st == 0; ++i) {
        std::snprintf(name, sizeof name, "%08d", i);
        st = w.insert(make_rec(name));
        if (st == 0) ++acknowledged;
      }
      if (st != 0 && st != kStatusIoError) return 5;
      // Close answers whether the last inserts were kept.
      int answers[2] = {acknowledged, w.close()};
      if (answers[1] != 0 && answers[1] != kStatusIoError) return 6;
      return write(fds[1], answers, sizeof answers) == sizeof answers ? 0 : 3;
    });
    close(fds[1]);
    int answers[2] = {-1, -1};
    ssize_t got = read(fds[0], answers, sizeof answers);
    int code = wait_child(writer);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof answers));
    close(fds[0]);
    Block b;
    ASSERT_EQ(b.open(path), 0);
    size_t n = 0;
    char name[16];
    for (int st = b.get(kOpGetFirst, 0); st == 0; st = b.get(kOpGetNext, 0), ++n) {
      std::snprintf(name, sizeof name, "%08zu", n);
      ASSERT_EQ(b.data, make_rec(name));
    }
    if (c.mode == kModeNormal || answers[1] == 0) {
      EXPECT_EQ(static_cast<int>(n), answers[0]);
    }
    expect_consistent(b, n);
    ASSERT_EQ(b.insert(make_rec("ZZZZZZZZ")), 0);
    ASSERT_EQ(b.close(), 0);
  }
}

}  // namespace
}  // namespace zt
