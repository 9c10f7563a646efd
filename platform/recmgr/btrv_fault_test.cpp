// Fault hunting in the record manager: positioning after writes, several
// position blocks on one file, short buffers, key types at their extremes,
// damaged files, descriptors, killed and failing writers.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::string SmallSpec() {
  return BuildFileSpec(kLen, {{{1, 8, kSegModifiable}}, {{9, 1, kSegDuplicates | kSegModifiable}}});
}

std::string Rec(const std::string& name, char group = 'g', char fill = '.') {
  std::string r(kLen, fill);
  std::string n = name.substr(0, 8);
  n.resize(8, ' ');
  r.replace(0, 8, n);
  r[8] = group;
  return r;
}

std::string Name(const std::string& rec) {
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
  int equal(const std::string& name) { return get(kOpGetEqual, 0, Rec(name).substr(0, 8)); }
  int close() { return BTRV(kOpClose, pos.data(), nullptr, nullptr, nullptr, 0); }
  // Name of the record found, or "#status".
  std::string step(int op, int key_num = 0) {
    int st = call(op, key_num);
    return st == 0 ? Name(data) : "#" + std::to_string(st);
  }
  std::vector<std::string> all(int key_num = 0) {
    std::vector<std::string> out;
    for (int st = get(kOpGetFirst, key_num); st == 0; st = get(kOpGetNext, key_num)) out.push_back(Name(data));
    return out;
  }
};

std::string Pos4(uint32_t p) { return std::string(reinterpret_cast<const char*>(&p), 4); }

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    path_ = dir_ + "/small";
    ASSERT_EQ(CreateFile(path_, SmallSpec()), 0);
    ASSERT_EQ(f_.open(path_), 0);
    for (const char* n : {"B", "D", "F", "H", "J"}) ASSERT_EQ(f_.insert(Rec(n)), 0);
  }
  void TearDown() override { f_.close(); }
  std::string dir_, path_;
  Block f_;
};

// Get Next / Get Previous go on from the current record's place in the key
// of the last positioning call, wherever an Update or Delete left it.
TEST_F(FaultTest, NextAndPreviousAfterUpdateAndDelete) {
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
        ASSERT_EQ(f_.update(Rec(c.update_to)), 0);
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
  ASSERT_EQ(f_.update(Rec("Z")), 0);
  EXPECT_EQ(f_.all(), (std::vector<std::string>{"B", "F", "H", "J", "Z"}));
  EXPECT_EQ(f_.all(1), (std::vector<std::string>{"B", "Z", "F", "H", "J"}));
}

// Duplicates keep their insertion order across a Delete in the middle of
// the run, in both directions.
TEST_F(FaultTest, DeleteInsideARunOfDuplicates) {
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
TEST_F(FaultTest, TwoBlocksOnOneFile) {
  Block g;
  ASSERT_EQ(g.open(path_), 0);
  ASSERT_EQ(f_.get(kOpGetFirst, 0), 0);
  ASSERT_EQ(g.get(kOpGetLast, 0), 0);
  EXPECT_EQ(f_.step(kOpGetNext), "D");
  EXPECT_EQ(g.step(kOpGetPrevious), "H");
  ASSERT_EQ(g.insert(Rec("E")), 0);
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
  ASSERT_EQ(g.insert(Rec("C")), 0);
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

TEST_F(FaultTest, GetDirectOnPositionsThatHoldNothing) {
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
      {"position 0", Pos4(0), 0, kLen, kStatusInvalidRecordAddress},
      {"highest position", Pos4(0xFFFFFFFF), 0, kLen, kStatusInvalidRecordAddress},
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
  ASSERT_EQ(CreateFile(other, SmallSpec()), 0);
  Block o;
  ASSERT_EQ(o.open(other), 0);
  ASSERT_EQ(o.insert(Rec("Q")), 0);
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
TEST_F(FaultTest, KeyOnlyOperationsPosition) {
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
    EXPECT_EQ(Name(std::string(f_.key.data(), 8) + std::string(8, ' ')), c.found);
    // No data buffer at all is fine for a key-only call.
    ASSERT_EQ(BTRV(kOpGetEqual + kOpKeyOnlyBias, f_.pos.data(), nullptr, nullptr, f_.key.data(), 0), 0);
    EXPECT_EQ(f_.step(kOpGetNext), c.next);
  }
}

// Key buffers exactly as long as the key: nothing is read or written past
// them (the sanitizer build watches this).
TEST_F(FaultTest, KeyBufferExactlyTheKeyLength) {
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
TEST_F(FaultTest, ShortDataBufferThenRetry) {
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
    EXPECT_EQ(Name(f_.data), c.want);
    EXPECT_EQ(f_.len, kLen);
  }
}

// What Insert stores for a data length other than the record length.
TEST(FaultFiles, InsertDataLength) {
  std::string dir = MakeTempDir();
  ASSERT_EQ(CreateFile(dir + "/fixed", SmallSpec()), 0);
  ASSERT_EQ(CreateFile(dir + "/var", BuildFileSpec(kLen, {{{1, 8}}}, 1)), 0);
  Block f(64), v(64);
  ASSERT_EQ(f.open(dir + "/fixed"), 0);
  ASSERT_EQ(v.open(dir + "/var"), 0);
  std::string longer = Rec("LONG") + std::string(48, 'y');
  // Fixed length: the record length is stored, the rest ignored; a shorter
  // one is refused and nothing is stored.
  f.data = longer;
  ASSERT_EQ(f.call(kOpInsert, 0, 64), 0);
  f.data = Rec("SHORT");
  EXPECT_EQ(f.call(kOpInsert, 0, kLen - 1), kStatusDataBufferTooShort);
  f.data.assign(64, '\0');
  EXPECT_EQ(f.all(), std::vector<std::string>{"LONG"});
  ASSERT_EQ(f.equal("LONG"), 0);
  EXPECT_EQ(f.len, kLen);
  EXPECT_EQ(f.data.substr(0, kLen), Rec("LONG"));
  // Variable length: all of it is stored and read back; a read into a
  // buffer too short for it answers 22.
  v.data = longer;
  ASSERT_EQ(v.call(kOpInsert, 0, 64), 0);
  v.data = Rec("SHORT");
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
TEST(FaultFiles, KeyOrdersAtTheExtremes) {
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
  std::string dir = MakeTempDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestKey key = c.key;
    for (TestSegment& s : key) s.flags |= kSegDuplicates;
    std::string path = dir + "/k";
    ASSERT_EQ(CreateFile(path, BuildFileSpec(10, {{{1, 1}}, key})), 0);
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

}  // namespace
}  // namespace zt
