#include "platform/recmgr/btrv.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/recmgr/data_file.h"
#include "platform/recmgr/pg_connection.h"
#include "platform/recmgr/storage.h"
#include "platform/recmgr/recmgr_testutil.h"

namespace zt {
namespace {

// A small file of cases, 32 bytes a record:
//   0 name (10)           key 0, unique
//  10 location (int16)    key 1 with the case date, duplicates
//  12 case date (4)
//  16 group (8)           key 2, through the upper-case sequence, duplicates
//  24 contract date (4)   key 3, left out when all zero, duplicates
//  28 amount (u32)        key 4, descending unsigned binary, duplicates
constexpr uint16_t kLen = 32;
struct Date {
  uint8_t day, month;
  uint16_t year;
};
constexpr Date kNoDate{0, 0, 0};

std::string make_rec(const char* name, int16_t loc, Date d, const char* group, Date cd, uint32_t amount) {
  std::string r(kLen, '\0');
  std::memset(r.data(), ' ', 10);
  std::memcpy(r.data(), name, std::min<size_t>(10, std::strlen(name)));
  std::memcpy(&r[10], &loc, 2);
  auto put_date = [&](size_t at, Date x) {
    r[at] = static_cast<char>(x.day);
    r[at + 1] = static_cast<char>(x.month);
    std::memcpy(&r[at + 2], &x.year, 2);
  };
  put_date(12, d);
  std::memset(&r[16], ' ', 8);
  std::memcpy(&r[16], group, std::min<size_t>(8, std::strlen(group)));
  put_date(24, cd);
  std::memcpy(&r[28], &amount, 4);
  return r;
}

std::string name_of(const std::string& rec) {
  std::string n = rec.substr(0, 10);
  return n.substr(0, n.find_last_not_of(' ') + 1);
}

std::string cases_spec() {
  const uint16_t dup = kSegDuplicates | kSegModifiable;
  return build_file_spec(kLen, {
                                 {{1, 10, kSegModifiable}},
                                 {{11, 2, dup, kTypeInteger}, {13, 4, dup, kTypeDate}},
                                 {{17, 8, dup | kSegAltCollate}},
                                 {{25, 4, dup | kSegNullAny, kTypeDate, 0}},
                                 {{29, 4, dup | kSegBinary | kSegDescending}},
                             });
}

// One open file with its position block and buffers.
struct Open {
  std::array<char, kPosBlockSize> pos{};
  std::string data = std::string(kLen, '\0');
  std::array<char, kKeyBufferSize + 1> key{};
  uint16_t len = kLen;

  int open(const std::string& path, int mode = kModeNormal, int op = kOpOpen) {
    std::string p = path;
    return BTRV(op, pos.data(), nullptr, nullptr, p.data(), mode);
  }
  int call(int op, int key_num) {
    len = static_cast<uint16_t>(data.size());
    return BTRV(op, pos.data(), data.data(), &len, key.data(), key_num);
  }
  int insert(const std::string& rec, int key_num = 0) {
    data = rec;
    return call(kOpInsert, key_num);
  }
  // Get with a key value given in its stored form.
  int get(int op, int key_num, const std::string& key_value = {}) {
    std::memcpy(key.data(), key_value.data(), key_value.size());
    return call(op, key_num);
  }
  int close() { return BTRV(kOpClose, pos.data(), nullptr, nullptr, nullptr, 0); }
  // The names met walking from the current record with `op`.
  std::vector<std::string> walk(int op, int key_num) {
    std::vector<std::string> names;
    while (call(op, key_num) == 0) names.push_back(name_of(data));
    return names;
  }
};

std::string key16(int16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }
std::string key_date(Date d) {
  std::string s(4, '\0');
  s[0] = static_cast<char>(d.day);
  s[1] = static_cast<char>(d.month);
  std::memcpy(&s[2], &d.year, 2);
  return s;
}

std::string numbered_rec(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "R%07d", i);
  return make_rec(name, static_cast<int16_t>(i % 5), {static_cast<uint8_t>(1 + i % 28), 1, 2000}, "g", kNoDate,
             static_cast<uint32_t>(i));
}

class RecmgrTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (IsSkipped()) return;
    dir_ = make_scratch_dir();
    path_ = dir_ + "/cases";
    ASSERT_EQ(create_file(path_, cases_spec()), 0);
    ASSERT_EQ(f_.open(path_), 0);
    // Years 1999, 2000, 2047 and 2048 differ in their low byte's order.
    for (const std::string& r : {
             make_rec("ADAMS", 1, {5, 3, 2000}, "banana", {1, 1, 2000}, 500),
             make_rec("BAKER", 2, {1, 1, 2048}, "Apple", kNoDate, 20),
             make_rec("CLARK", 1, {31, 12, 1999}, "cherry", {2, 2, 1999}, 7000),
             make_rec("DAVIS", 1, {5, 3, 2000}, "BANANA", kNoDate, 500),
             make_rec("EVANS", -3, {1, 6, 2047}, "apple", {3, 3, 2048}, 1),
             make_rec("FOX", 2, {9, 9, 2047}, "Cherry", {4, 4, 2047}, 65536),
             make_rec("GRANT", 1, {5, 3, 2000}, "banana", kNoDate, 90),
         })
      ASSERT_EQ(f_.insert(r), 0);
  }
  void TearDown() override {
    (void)f_.close();
    EngineTest::TearDown();
  }

  std::string dir_, path_;
  Open f_;
};
INSTANTIATE_ENGINES(RecmgrTest);

// Tests that make their own files, once per engine.
class RecmgrFiles : public EngineTest {};
INSTANTIATE_ENGINES(RecmgrFiles);
class RecmgrReset : public EngineTest {};
INSTANTIATE_ENGINES(RecmgrReset);
class RecmgrProcesses : public EngineTest {};
INSTANTIATE_ENGINES(RecmgrProcesses);

TEST_P(RecmgrTest, KeyOrders) {
  struct Case {
    int key;
    std::vector<std::string> forward;
  } cases[] = {
      {0, {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "FOX", "GRANT"}},
      // Signed location first, then the date by year, month, day; duplicates
      // in the order they were stored.
      {1, {"EVANS", "CLARK", "ADAMS", "DAVIS", "GRANT", "FOX", "BAKER"}},
      // Groups without regard to case, duplicates in insertion order.
      {2, {"BAKER", "EVANS", "ADAMS", "DAVIS", "GRANT", "CLARK", "FOX"}},
      // Records without a contract date are not in key 3.
      {3, {"CLARK", "ADAMS", "FOX", "EVANS"}},
      // Descending amounts.
      {4, {"FOX", "CLARK", "ADAMS", "DAVIS", "GRANT", "BAKER", "EVANS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_EQ(f_.get(kOpGetFirst, c.key), 0);
    std::vector<std::string> names{name_of(f_.data)};
    for (const std::string& n : f_.walk(kOpGetNext, c.key)) names.push_back(n);
    EXPECT_EQ(names, c.forward);
    EXPECT_EQ(f_.get(kOpGetNext, c.key), kStatusEndOfFile);

    ASSERT_EQ(f_.get(kOpGetLast, c.key), 0);
    std::vector<std::string> back{name_of(f_.data)};
    for (const std::string& n : f_.walk(kOpGetPrevious, c.key)) back.insert(back.begin(), n);
    EXPECT_EQ(back, c.forward);
  }
}

TEST_P(RecmgrTest, PositioningOperations) {
  const std::string loc1_2000 = key16(1) + key_date({5, 3, 2000});
  struct Case {
    const char* what;
    int op;
    int key;
    std::string value;
    int status;
    std::vector<std::string> names;  // found record, then Get Next from it
  } cases[] = {
      {"equal on a duplicate, then through the run", kOpGetEqual, 1, loc1_2000, 0,
       {"ADAMS", "DAVIS", "GRANT", "FOX", "BAKER"}},
      {"equal not found", kOpGetEqual, 1, key16(1) + key_date({6, 3, 2000}), kStatusKeyNotFound, {}},
      {"equal through the collating sequence", kOpGetEqual, 2, "CHERRY  ", 0, {"CLARK", "FOX"}},
      {"greater past a whole group with a maximal date", kOpGetGreater, 1, key16(1) + "\xff\xff\xff\xff", 0,
       {"FOX", "BAKER"}},
      {"greater or equal with only the location set", kOpGetGreaterOrEqual, 1, key16(2) + key_date(kNoDate), 0,
       {"FOX", "BAKER"}},
      {"greater or equal past the end", kOpGetGreaterOrEqual, 1, key16(3) + key_date(kNoDate), kStatusEndOfFile, {}},
      {"less", kOpGetLess, 0, "CLARK     ", 0, {"BAKER", "CLARK", "DAVIS"}},
      {"less or equal", kOpGetLessOrEqual, 0, "CLARK     ", 0, {"CLARK", "DAVIS"}},
      {"less before the first", kOpGetLess, 0, "ADAMS     ", kStatusEndOfFile, {}},
      {"last record, then next", kOpGetLast, 0, "", 0, {"GRANT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(f_.get(c.op, c.key, c.value), c.status);
    if (c.status != 0) continue;
    std::vector<std::string> names{name_of(f_.data)};
    for (const std::string& n : f_.walk(kOpGetNext, c.key)) names.push_back(n);
    names.resize(std::min(names.size(), c.names.size()));
    EXPECT_EQ(names, c.names);
  }
}

TEST_P(RecmgrTest, KeyOnlyFillsTheKeyBufferOnly) {
  f_.data.assign(kLen, 'x');
  ASSERT_EQ(f_.get(kOpGetGreaterOrEqual + kOpKeyOnlyBias, 2, "BANANA  "), 0);
  EXPECT_EQ(f_.data, std::string(kLen, 'x'));
  // The stored form comes back, not the upper-cased one.
  EXPECT_EQ(std::string(f_.key.data(), 8), "banana  ");
  ASSERT_EQ(f_.get(kOpGetNext + kOpKeyOnlyBias, 2), 0);
  EXPECT_EQ(std::string(f_.key.data(), 8), "BANANA  ");
  ASSERT_EQ(f_.get(kOpGetNext, 2), 0);
  EXPECT_EQ(name_of(f_.data), "GRANT");
}

TEST_P(RecmgrTest, KeyBufferReceivesStoredKey) {
  ASSERT_EQ(f_.get(kOpGetFirst, 1), 0);
  EXPECT_EQ(std::string(f_.key.data(), 6), key16(-3) + key_date({1, 6, 2047}));
}

TEST_P(RecmgrTest, DuplicateOnUniqueKeyStoresNothing) {
  EXPECT_EQ(f_.insert(make_rec("CLARK", 9, {1, 1, 2001}, "zzz", {1, 1, 2001}, 3)), kStatusDuplicateKey);
  for (int key = 1; key <= 4; ++key) {
    ASSERT_EQ(f_.get(kOpGetFirst, key), 0);
    std::vector<std::string> rest = f_.walk(kOpGetNext, key);
    EXPECT_EQ(rest.size(), key == 3 ? 3u : 6u) << key;
  }
  std::string stat(512, '\0');
  uint16_t len = static_cast<uint16_t>(stat.size());
  ASSERT_EQ(BTRV(kOpStat, f_.pos.data(), stat.data(), &len, f_.key.data(), 0), 0);
  uint32_t count;
  std::memcpy(&count, &stat[6], 4);
  EXPECT_EQ(count, 7u);
}

TEST_P(RecmgrTest, UpdateMovesTheRecordAndKeepsUniqueness) {
  ASSERT_EQ(f_.get(kOpGetEqual, 0, "BAKER     "), 0);
  std::string rec = f_.data;
  rec.replace(0, 5, "ADAMS");
  f_.data = rec;
  EXPECT_EQ(f_.call(kOpUpdate, 0), kStatusDuplicateKey);
  ASSERT_EQ(f_.get(kOpGetEqual, 0, "BAKER     "), 0);
  rec.replace(0, 5, "ZED  ");
  f_.data = rec;
  ASSERT_EQ(f_.call(kOpUpdate, 0), 0);
  EXPECT_EQ(f_.get(kOpGetEqual, 0, "BAKER     "), kStatusKeyNotFound);
  ASSERT_EQ(f_.get(kOpGetLast, 0), 0);
  EXPECT_EQ(name_of(f_.data), "ZED");
  // Key 3 still leaves it out: its contract date is still zero.
  ASSERT_EQ(f_.get(kOpGetFirst, 3), 0);
  EXPECT_EQ(f_.walk(kOpGetNext, 3).size(), 3u);
}

TEST_P(RecmgrTest, DeleteDuringScanContinuesInPlace) {
  std::vector<std::string> seen;
  int st = f_.get(kOpGetFirst, 1);
  while (st == 0) {
    seen.push_back(name_of(f_.data));
    if (seen.size() % 2 == 1) {
      ASSERT_EQ(f_.call(kOpDelete, 1), 0);
    }
    st = f_.get(kOpGetNext, 1);
  }
  EXPECT_EQ(st, kStatusEndOfFile);
  EXPECT_EQ(seen, (std::vector<std::string>{"EVANS", "CLARK", "ADAMS", "DAVIS", "GRANT", "FOX", "BAKER"}));
  ASSERT_EQ(f_.get(kOpGetFirst, 0), 0);
  std::vector<std::string> left{name_of(f_.data)};
  for (const std::string& n : f_.walk(kOpGetNext, 0)) left.push_back(n);
  EXPECT_EQ(left, (std::vector<std::string>{"CLARK", "DAVIS", "FOX"}));
  // The deleted record has no position and cannot be deleted twice.
  ASSERT_EQ(f_.get(kOpGetEqual, 0, "CLARK     "), 0);
  ASSERT_EQ(f_.call(kOpDelete, 0), 0);
  EXPECT_EQ(f_.call(kOpGetPosition, 0), kStatusInvalidPositioning);
  EXPECT_EQ(f_.call(kOpDelete, 0), kStatusInvalidPositioning);
}

TEST_P(RecmgrTest, PositionAndDirectAcrossReopen) {
  ASSERT_EQ(f_.get(kOpGetEqual, 0, "DAVIS     "), 0);
  ASSERT_EQ(f_.call(kOpGetPosition, 0), 0);
  ASSERT_EQ(f_.len, 4);
  std::string pos = f_.data.substr(0, 4);
  EXPECT_NE(pos, std::string(4, '\0'));
  ASSERT_EQ(f_.close(), 0);
  ASSERT_EQ(f_.open(path_), 0);
  f_.data.assign(kLen, '\0');
  f_.data.replace(0, 4, pos);
  ASSERT_EQ(f_.call(kOpGetDirect, 1), 0);
  EXPECT_EQ(name_of(f_.data), "DAVIS");
  EXPECT_EQ(std::string(f_.key.data(), 6), key16(1) + key_date({5, 3, 2000}));
  // Current for key 1 now: Get Next goes on in key 1's order.
  EXPECT_EQ(f_.walk(kOpGetNext, 1), (std::vector<std::string>{"GRANT", "FOX", "BAKER"}));
  f_.data.assign(kLen, '\0');
  f_.data.replace(0, 4, "\x7f\x7f\x00\x00", 4);
  EXPECT_EQ(f_.call(kOpGetDirect, 1), kStatusInvalidRecordAddress);
}

TEST_P(RecmgrTest, StepOperationsVisitEveryRecord) {
  ASSERT_EQ(f_.get(kOpStepFirst, 0), 0);
  std::vector<std::string> names{name_of(f_.data)};
  for (const std::string& n : f_.walk(kOpStepNext, 0)) names.push_back(n);
  EXPECT_EQ(names.size(), 7u);
  EXPECT_EQ(names.front(), "ADAMS");
}

TEST_P(RecmgrTest, StatusesOfMisuse) {
  // Buffer too short for the record: 22.
  ASSERT_EQ(f_.get(kOpGetFirst, 0), 0);
  uint16_t len = kLen - 1;
  EXPECT_EQ(BTRV(kOpGetFirst, f_.pos.data(), f_.data.data(), &len, f_.key.data(), 0), kStatusDataBufferTooShort);
  EXPECT_EQ(f_.get(kOpGetFirst, 5), kStatusInvalidKeyNumber);
  EXPECT_EQ(f_.get(kOpGetFirst, -1), kStatusInvalidKeyNumber);
  EXPECT_EQ(f_.insert(make_rec("X", 1, {1, 1, 2000}, "a", kNoDate, 1), 7), kStatusInvalidKeyNumber);
  // A zeroed block and a closed block refer to nothing.
  Open never;
  EXPECT_EQ(never.get(kOpGetFirst, 0), kStatusFileNotOpen);
  EXPECT_EQ(never.close(), kStatusFileNotOpen);
  Open other;
  ASSERT_EQ(other.open(path_), 0);
  Open copy = other;
  ASSERT_EQ(other.close(), 0);
  EXPECT_EQ(copy.get(kOpGetFirst, 0), kStatusFileNotOpen);
  EXPECT_EQ(f_.call(99, 0), kStatusInvalidOperation);
  // Create refuses to replace when asked to.
  std::string spec = cases_spec(), p = path_;
  uint16_t sl = static_cast<uint16_t>(spec.size());
  EXPECT_EQ(BTRV(kOpCreate, nullptr, spec.data(), &sl, p.data(), -1), kStatusFileExists);
}

TEST_P(RecmgrTest, ReadOnlyOpenRefusesWrites) {
  Open ro;
  ASSERT_EQ(ro.open(path_, kModeReadOnly), 0);
  EXPECT_EQ(ro.insert(make_rec("NEW", 1, {1, 1, 2000}, "a", kNoDate, 1)), kStatusAccessDenied);
  ASSERT_EQ(ro.get(kOpGetFirst, 0), 0);
  EXPECT_EQ(ro.call(kOpUpdate, 0), kStatusAccessDenied);
  EXPECT_EQ(ro.call(kOpDelete, 0), kStatusAccessDenied);
  EXPECT_EQ(ro.walk(kOpGetNext, 0).size(), 6u);
  ASSERT_EQ(ro.close(), 0);
}

TEST_P(RecmgrTest, StatAnswersTheSpecification) {
  std::string stat(1024, '\0');
  uint16_t len = static_cast<uint16_t>(stat.size());
  ASSERT_EQ(BTRV(kOpStat, f_.pos.data(), stat.data(), &len, f_.key.data(), 0), 0);
  std::string want = cases_spec();
  uint32_t seven = 7;
  std::memcpy(&want[6], &seven, 4);
  EXPECT_EQ(stat.substr(0, len), want);
  len = 20;
  EXPECT_EQ(BTRV(kOpStat, f_.pos.data(), stat.data(), &len, f_.key.data(), 0), kStatusDataBufferTooShort);
}

// Accelerated mode shares transactions between inserts; a refused
// duplicate must not undo the others, and everything is there after Close.
TEST_P(RecmgrFiles, AcceleratedInsertsKeepEveryAcceptedRecord) {
  std::string path = make_scratch_dir() + "/sort";
  ASSERT_EQ(create_file(path, cases_spec()), 0);
  Open f;
  ASSERT_EQ(f.open(path, kModeAccelerated), 0);
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(f.insert(numbered_rec(i)), 0);
    if (i % 1000 == 7) {
      ASSERT_EQ(f.insert(numbered_rec(i)), kStatusDuplicateKey);
    }
  }
  // Reads in between see the inserts.
  ASSERT_EQ(f.get(kOpGetEqual, 0, numbered_rec(4999).substr(0, 10)), 0);
  ASSERT_EQ(f.insert(numbered_rec(5000)), 0);
  ASSERT_EQ(f.close(), 0);
  ASSERT_EQ(f.open(path, kModeReadOnly), 0);
  ASSERT_EQ(f.get(kOpGetFirst, 1), 0);
  EXPECT_EQ(f.walk(kOpGetNext, 1).size(), 5000u);
  ASSERT_EQ(f.close(), 0);
}

// A record refused for a unique key that is not its first leaves none of
// the key rows written before the refusal, whether each insert commits,
// the inserts share a batch or the caller's transaction: the next record,
// which may take the refused one's position, is found once under each key.
TEST_P(RecmgrFiles, RefusalOnALaterUniqueKeyLeavesNoKeyBehind) {
  const uint16_t dup = kSegDuplicates | kSegModifiable;
  const std::string spec = build_file_spec(kLen, {{{29, 4, dup | kSegBinary}}, {{1, 10, kSegModifiable}}});
  auto rec = [](const char* name, uint32_t amount) { return make_rec(name, 1, {1, 1, 2000}, "g", kNoDate, amount); };
  struct Case {
    const char* what;
    int mode;
    bool transaction;
  } cases[] = {{"each committed", kModeNormal, false},
               {"accelerated", kModeAccelerated, false},
               {"in a transaction", kModeNormal, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = make_scratch_dir() + "/f";
    ASSERT_EQ(create_file(path, spec), 0);
    Open f;
    ASSERT_EQ(f.open(path, c.mode), 0);
    if (c.transaction) {
      ASSERT_EQ(f.call(kOpBeginTransaction, 0), 0);
    }
    ASSERT_EQ(f.insert(rec("ABLE", 10)), 0);
    ASSERT_EQ(f.insert(rec("BAKER", 20)), 0);
    EXPECT_EQ(f.insert(rec("BAKER", 30)), kStatusDuplicateKey);
    ASSERT_EQ(f.insert(rec("CHARLIE", 40)), 0);
    if (c.transaction) {
      ASSERT_EQ(f.call(kOpEndTransaction, 0), 0);
    }
    ASSERT_EQ(f.close(), 0);
    ASSERT_EQ(f.open(path, kModeReadOnly), 0);
    for (int key : {0, 1}) {
      ASSERT_EQ(f.get(kOpGetFirst, key), 0);
      std::vector<std::string> names{name_of(f.data)};
      for (const std::string& n : f.walk(kOpGetNext, key)) names.push_back(n);
      EXPECT_EQ(names, (std::vector<std::string>{"ABLE", "BAKER", "CHARLIE"})) << key;
    }
    const uint32_t refused = 30;
    EXPECT_EQ(f.get(kOpGetEqual, 0, std::string(reinterpret_cast<const char*>(&refused), 4)), kStatusKeyNotFound);
    ASSERT_EQ(f.close(), 0);
  }
}

TEST_P(RecmgrFiles, Paths) {
  std::string dir = make_scratch_dir();
  Open f;
  EXPECT_EQ(f.open(dir + "/missing"), kStatusFileNotFound);
  std::string long_path = dir + "/" + std::string(kMaxPathLength, 'a');
  EXPECT_EQ(f.open(long_path), kStatusInvalidFileName);
  EXPECT_EQ(create_file(long_path, cases_spec()), kStatusInvalidFileName);
  // Exactly the limit is accepted.
  std::string at_limit = dir + "/";
  at_limit += std::string(kMaxPathLength - at_limit.size(), 'b');
  ASSERT_EQ(at_limit.size(), static_cast<size_t>(kMaxPathLength));
  ASSERT_EQ(create_file(at_limit, cases_spec()), 0);
  ASSERT_EQ(f.open(at_limit), 0);
  ASSERT_EQ(f.close(), 0);
  // Create refuses to replace when asked to (key number -1).
  std::string spec = cases_spec(), p = at_limit;
  uint16_t len = static_cast<uint16_t>(spec.size());
  EXPECT_EQ(BTRV(kOpCreate, nullptr, spec.data(), &len, p.data(), -1), kStatusFileExists);
}

// A relative path and the absolute one name the same file, on either
// engine: from the working directory, with "." and ".." as the system
// takes them.
TEST_P(RecmgrFiles, RelativeAndAbsolutePathsNameOneFile) {
  std::string dir = make_scratch_dir();
  ASSERT_EQ(::mkdir((dir + "/firm").c_str(), 0700), 0);
  char* cwd = ::getcwd(nullptr, 0);
  ASSERT_NE(cwd, nullptr);
  const std::string back(cwd);
  std::free(cwd);
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  ASSERT_EQ(create_file("firm/zt1", cases_spec()), 0);
  Open f;
  EXPECT_EQ(f.open(dir + "/firm/zt1"), 0);
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(f.open("./firm//../firm/zt1"), 0);
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(f.open("zt1"), kStatusFileNotFound);
  ASSERT_EQ(::chdir((dir + "/firm").c_str()), 0);
  EXPECT_EQ(f.open("zt1"), 0);
  EXPECT_EQ(f.close(), 0);
  ASSERT_EQ(::chdir(back.c_str()), 0);
}

// Files on disk that are not SQLite databases of the record manager.
TEST(RecmgrSqliteFiles, ForeignFiles) {
  EngineChoice sqlite(Engine::kSqlite);
  std::string dir = make_scratch_dir();
  Open f;
  std::ofstream(dir + "/text") << "just some text, not a data file\n";
  EXPECT_EQ(f.open(dir + "/text"), kStatusNotRecordManagerFile);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir + "/other").c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(f.open(dir + "/other"), kStatusNotRecordManagerFile);
  EXPECT_EQ(f.open(dir), kStatusNotRecordManagerFile);
}

TEST_P(RecmgrFiles, CreateRefusesBadSpecifications) {
  std::string dir = make_scratch_dir();
  struct Case {
    const char* what;
    std::string spec;
    int status;
  } cases[] = {
      {"segment past the record", build_file_spec(10, {{{8, 4}}}), kStatusInvalidKeyPosition},
      {"key longer than the key buffer", build_file_spec(300, {{{1, 200}, {201, 60}}}), kStatusInvalidKeyLength},
      {"zero record length", build_file_spec(0, {}), kStatusInvalidRecordLength},
      {"segments cut off", build_file_spec(10, {{{1, 4}}}).substr(0, 20), kStatusDataBufferTooShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(create_file(dir + "/f", c.spec), c.status);
  }
}

// Garbage written over a valid file: every call answers a status (2 where
// the damage is met), none crashes.
TEST(RecmgrSqliteFiles, DamagedDatabaseAnswersIoError) {
  EngineChoice sqlite(Engine::kSqlite);
  std::string dir = make_scratch_dir();
  std::string path = dir + "/cases";
  ASSERT_EQ(create_file(path, cases_spec()), 0);
  {
    Open f;
    ASSERT_EQ(f.open(path), 0);
    for (int i = 0; i < 300; ++i) {
      char name[11];
      std::snprintf(name, sizeof name, "N%05d", i);
      ASSERT_EQ(f.insert(make_rec(name, static_cast<int16_t>(i % 7), {1, 1, 2000}, "g", kNoDate, i)), 0);
    }
    ASSERT_EQ(f.close(), 0);
  }
  std::string pristine;
  {
    std::ifstream in(path, std::ios::binary);
    pristine.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(pristine.size(), 8192u);
  int saw_io_error = 0;
  unsigned seed = 12345;
  for (int round = 0; round < 20; ++round) {
    std::string bytes = pristine;
    // Keep the 16-byte header so the file still claims to be a database.
    size_t start = 16 + (round * 997) % (bytes.size() - 4096);
    for (size_t i = start; i < start + 3000; ++i) bytes[i] = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    Open f;
    int st = f.open(path);
    if (st == kStatusIoError) ++saw_io_error;
    if (st != 0) continue;
    for (int key = 0; key < 5; ++key) {
      int rc = f.get(kOpGetFirst, key);
      while (rc == 0) rc = f.get(kOpGetNext, key);
      if (rc == kStatusIoError) ++saw_io_error;
      EXPECT_TRUE(rc == kStatusIoError || rc == kStatusEndOfFile) << rc;
    }
    int rc = f.insert(make_rec("NEWONE", 1, {1, 1, 2000}, "g", kNoDate, 1));
    EXPECT_TRUE(rc == 0 || rc == kStatusIoError || rc == kStatusDuplicateKey) << rc;
    EXPECT_EQ(f.close(), 0);
  }
  EXPECT_GT(saw_io_error, 0);
}

TEST_P(RecmgrReset, InactiveAfterResetUntilOpen) {
  ASSERT_EQ(BTRV(kOpReset, nullptr, nullptr, nullptr, nullptr, 0), 0);
  Open never;
  EXPECT_EQ(never.close(), kStatusInactive);
  EXPECT_EQ(never.get(kOpGetFirst, 0), kStatusInactive);
  std::string dir = make_scratch_dir();
  ASSERT_EQ(create_file(dir + "/cases", cases_spec()), 0);
  Open f;
  ASSERT_EQ(f.open(dir + "/cases"), 0);
  EXPECT_EQ(never.close(), kStatusFileNotOpen);
  // Reset closes the files of this process.
  ASSERT_EQ(BTRV(kOpReset, nullptr, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(f.get(kOpGetFirst, 0), kStatusInactive);
  ASSERT_EQ(f.open(dir + "/cases", kModeExclusive), 0);  // nothing of ours holds it
  ASSERT_EQ(f.close(), 0);
}

// ---------------------------------------------------------------------------
// Several processes on one file.

// Runs `body` in a child process; returns the child's pid.
template <typename F>
pid_t spawn_child(F body) {
  pid_t pid = fork();
  if (pid == 0) {
    int code = body();
    _exit(code);
  }
  return pid;
}

int exit_code_of(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Consecutive reads share one read transaction, yet what another process
// commits is found by the reader's next repositioning at once, and by a
// scan going on in order once a quarter of a second has passed.
TEST_P(RecmgrProcesses, AnotherProcessesCommitsAppearWithinTheBound) {
  std::string dir = make_scratch_dir();
  std::string path = dir + "/cases";
  ASSERT_EQ(create_file(path, cases_spec()), 0);
  Open f;
  ASSERT_EQ(f.open(path), 0);
  for (int i : {0, 2, 4}) ASSERT_EQ(f.insert(numbered_rec(i)), 0);
  auto name = [](int i) { return numbered_rec(i).substr(0, 10); };
  auto insert_elsewhere = [&](int i) {
    return exit_code_of(spawn_child([&] {
      Open g;
      if (g.open(path) != 0) return 1;
      if (g.insert(numbered_rec(i)) != 0) return 2;
      return g.close() == 0 ? 0 : 3;
    }));
  };

  EXPECT_EQ(f.get(kOpGetEqual, 0, name(1)), kStatusKeyNotFound);
  ASSERT_EQ(f.get(kOpGetEqual, 0, name(2)), 0);
  ASSERT_EQ(insert_elsewhere(1), 0);
  EXPECT_EQ(f.get(kOpGetEqual, 0, name(1)), 0);
  EXPECT_EQ(f.get(kOpGetGreaterOrEqual, 0, name(0)), 0);

  // At R0 in key order; R3 is committed ahead of the scan.
  ASSERT_EQ(insert_elsewhere(3), 0);
  usleep(300 * 1000);
  EXPECT_EQ(f.walk(kOpGetNext, 0), (std::vector<std::string>{"R0000001", "R0000002", "R0000003", "R0000004"}));
  ASSERT_EQ(f.close(), 0);
}

// A look-ahead hint changes no answer: found, missing, past the end, the
// scan that goes on from a hinted key, keys not hinted; and the file's own
// writes, through its block or another one of this process, are seen at
// once.
TEST_P(RecmgrTest, PrefetchedLookUpsAnswerAsWithoutTheHint) {
  ASSERT_EQ(btrv_prefetch(f_.pos.data(), 0, {"BAKER     ", "CARL      ", "ZED       ", "BAKER     "}), 0);
  ASSERT_EQ(f_.get(kOpGetEqual, 0, "BAKER     "), 0);
  EXPECT_EQ(name_of(f_.data), "BAKER");
  EXPECT_EQ(f_.walk(kOpGetNext, 0), (std::vector<std::string>{"CLARK", "DAVIS", "EVANS", "FOX", "GRANT"}));
  EXPECT_EQ(f_.get(kOpGetEqual, 0, "CARL      "), kStatusKeyNotFound);
  ASSERT_EQ(f_.get(kOpGetGreaterOrEqual, 0, "CARL      "), 0);
  EXPECT_EQ(name_of(f_.data), "CLARK");
  EXPECT_EQ(f_.get(kOpGetGreaterOrEqual, 0, "ZED       "), kStatusEndOfFile);
  ASSERT_EQ(f_.get(kOpGetEqual, 0, "DAVIS     "), 0);
  EXPECT_EQ(f_.walk(kOpGetPrevious, 0), (std::vector<std::string>{"CLARK", "BAKER", "ADAMS"}));
  EXPECT_EQ(btrv_prefetch(f_.pos.data(), 7, {"BAKER     "}), kStatusInvalidKeyNumber);
  EXPECT_EQ(btrv_prefetch(f_.pos.data(), 0, {"BAK"}), kStatusInvalidKeyLength);

  ASSERT_EQ(btrv_prefetch(f_.pos.data(), 0, {"HILL      ", "IVES      "}), 0);
  ASSERT_EQ(f_.insert(make_rec("HILL", 1, {1, 1, 2001}, "g", kNoDate, 1)), 0);
  EXPECT_EQ(f_.get(kOpGetEqual, 0, "HILL      "), 0);
  Open g;
  ASSERT_EQ(g.open(path_), 0);
  ASSERT_EQ(g.insert(make_rec("IVES", 1, {1, 1, 2001}, "g", kNoDate, 1)), 0);
  ASSERT_EQ(g.close(), 0);
  EXPECT_EQ(f_.get(kOpGetEqual, 0, "IVES      "), 0);
}

// A hint of positions changes no Get Direct: the record, the key it makes
// current, a position with no record; a record this process deletes is
// gone at once.
TEST_P(RecmgrTest, PrefetchedReadsByPositionAnswerAsWithoutTheHint) {
  ASSERT_EQ(f_.get(kOpGetEqual, 0, "DAVIS     "), 0);
  ASSERT_EQ(f_.call(kOpGetPosition, 0), 0);
  uint32_t davis = 0;
  std::memcpy(&davis, f_.data.data(), 4);
  ASSERT_EQ(btrv_prefetch_positions(f_.pos.data(), {davis, 0x7f7fu, davis}), 0);
  auto direct = [&](uint32_t pos) {
    f_.data.assign(kLen, '\0');
    std::memcpy(f_.data.data(), &pos, 4);
    return f_.call(kOpGetDirect, 1);
  };
  ASSERT_EQ(direct(davis), 0);
  EXPECT_EQ(name_of(f_.data), "DAVIS");
  EXPECT_EQ(f_.walk(kOpGetNext, 1), (std::vector<std::string>{"GRANT", "FOX", "BAKER"}));
  EXPECT_EQ(direct(0x7f7fu), kStatusInvalidRecordAddress);
  ASSERT_EQ(direct(davis), 0);
  ASSERT_EQ(f_.call(kOpDelete, 0), 0);
  EXPECT_EQ(direct(davis), kStatusInvalidRecordAddress);
}

// Hints given ahead of their look-ups answer as without them when they
// are met late: the second given while the first is still on its way, a
// statement of another kind coming first, a hint of positions followed by
// one of keys on the same file.
TEST_P(RecmgrTest, HintsMetLateAnswerAsWithoutThem) {
  ASSERT_EQ(btrv_prefetch(f_.pos.data(), 0, {"ADAMS     ", "BAKER     "}), 0);
  ASSERT_EQ(btrv_prefetch(f_.pos.data(), 0, {"CARL      ", "DAVIS     "}), 0);
  for (const char* name : {"ADAMS", "BAKER"}) {
    ASSERT_EQ(f_.get(kOpGetEqual, 0, (std::string(name) + "          ").substr(0, 10)), 0) << name;
    EXPECT_EQ(name_of(f_.data), name);
  }
  ASSERT_EQ(f_.get(kOpGetLast, 4), 0);
  EXPECT_EQ(name_of(f_.data), "EVANS");
  EXPECT_EQ(f_.get(kOpGetEqual, 0, "CARL      "), kStatusKeyNotFound);
  ASSERT_EQ(f_.get(kOpGetGreaterOrEqual, 0, "CARL      "), 0);
  EXPECT_EQ(name_of(f_.data), "CLARK");
  ASSERT_EQ(f_.get(kOpGetEqual, 0, "DAVIS     "), 0);
  EXPECT_EQ(f_.walk(kOpGetNext, 0), (std::vector<std::string>{"EVANS", "FOX", "GRANT"}));

  ASSERT_EQ(f_.get(kOpGetEqual, 0, "DAVIS     "), 0);
  ASSERT_EQ(f_.call(kOpGetPosition, 0), 0);
  uint32_t davis = 0;
  std::memcpy(&davis, f_.data.data(), 4);
  ASSERT_EQ(btrv_prefetch_positions(f_.pos.data(), {davis}), 0);
  ASSERT_EQ(btrv_prefetch(f_.pos.data(), 0, {"FOX       "}), 0);
  f_.data.assign(kLen, '\0');
  std::memcpy(f_.data.data(), &davis, 4);
  ASSERT_EQ(f_.call(kOpGetDirect, 0), 0);
  EXPECT_EQ(name_of(f_.data), "DAVIS");
  ASSERT_EQ(f_.get(kOpGetEqual, 0, "FOX       "), 0);
  EXPECT_EQ(name_of(f_.data), "FOX");
}

// Two files hinting block after block, one hint of each on its way at
// once, with the other file's look-ups between: each answers from its own
// file all along, also once a file that goes on hinting reads on a
// connection of its own.
TEST_P(RecmgrTest, TwoFilesHintingInTurnAnswerEachFromItsOwn) {
  const std::string other_path = dir_ + "/others";
  ASSERT_EQ(create_file(other_path, cases_spec()), 0);
  Open other;
  ASSERT_EQ(other.open(other_path), 0);
  const std::vector<std::string> names{"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "FOX", "GRANT"};
  for (size_t i = 0; i < names.size(); ++i) {
    const uint32_t amount = static_cast<uint32_t>(1000 + i);
    ASSERT_EQ(other.insert(make_rec(names[i].c_str(), 1, {1, 1, 2001}, "o", kNoDate, amount)), 0);
  }
  auto padded = [](const std::string& n) { return (n + "          ").substr(0, 10); };
  for (int block = 0; block < 40; ++block) {
    SCOPED_TRACE(block);
    const std::string a = padded(names[block % 7]), b = padded(names[(block + 3) % 7]);
    ASSERT_EQ(btrv_prefetch(f_.pos.data(), 0, {a, b}), 0);
    ASSERT_EQ(btrv_prefetch(other.pos.data(), 0, {b, a}), 0);
    ASSERT_EQ(other.get(kOpGetEqual, 0, b), 0);
    EXPECT_EQ(other.data.substr(16, 1), "o");  // the group the other file's records have
    ASSERT_EQ(f_.get(kOpGetEqual, 0, a), 0);
    EXPECT_EQ(name_of(f_.data), names[block % 7]);
    EXPECT_NE(f_.data.substr(16, 1), "o");
    ASSERT_EQ(other.get(kOpGetEqual, 0, a), 0);
    EXPECT_EQ(name_of(other.data), names[block % 7]);
    EXPECT_EQ(other.data.substr(16, 1), "o");
    ASSERT_EQ(f_.get(kOpGetEqual, 0, b), 0);
    EXPECT_EQ(name_of(f_.data), names[(block + 3) % 7]);
  }
  ASSERT_EQ(other.close(), 0);
}

// On a key with duplicates, the scans that go on from hinted keys past
// what the hint read meet every entry in order, as scans without it do.
TEST_P(RecmgrProcesses, PrefetchedScansGoOnPastWhatWasRead) {
  std::string path = make_scratch_dir() + "/cases";
  ASSERT_EQ(create_file(path, cases_spec()), 0);
  Open f;
  ASSERT_EQ(f.open(path), 0);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(f.insert(numbered_rec(i)), 0);
  auto scans = [&](bool hinted) {
    std::vector<std::string> keys;
    for (int16_t loc : {4, 0, 2, 9}) keys.push_back(key16(loc) + key_date({1, 1, 1900}));
    if (hinted) {
      EXPECT_EQ(btrv_prefetch(f.pos.data(), 1, keys), 0);
    }
    std::vector<std::vector<std::string>> seen;
    for (const std::string& k : keys) {
      std::vector<std::string> names;
      int st = f.get(kOpGetGreaterOrEqual, 1, k);
      for (; st == 0 && names.size() < 20; st = f.call(kOpGetNext, 1)) names.push_back(name_of(f.data));
      names.push_back(std::to_string(st));
      seen.push_back(names);
    }
    return seen;
  };
  const auto plain = scans(false);
  EXPECT_EQ(plain[3], std::vector<std::string>{"9"});
  EXPECT_EQ(plain[0].size(), 13u);  // twelve at location 4, then the end
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(scans(true), plain) << round;
  }
  ASSERT_EQ(f.close(), 0);
}

// A long scan, whose next rows are asked for while it hands out the ones
// before, meets every entry once and in order, and the writes made ahead
// of it meanwhile (through another handle of this process and by another
// process) once the bound has passed.
TEST_P(RecmgrProcesses, LongScansMeetEveryEntryAndTheWritesMadeMeanwhile) {
  std::string path = make_scratch_dir() + "/cases";
  ASSERT_EQ(create_file(path, cases_spec()), 0);
  Open f;
  ASSERT_EQ(f.open(path), 0);
  std::vector<std::string> want;
  for (int i = 0; i < 1400; i += 2) {
    ASSERT_EQ(f.insert(numbered_rec(i)), 0);
    want.push_back(name_of(numbered_rec(i)));
  }
  Open g;
  ASSERT_EQ(g.open(path), 0);
  std::vector<std::string> seen;
  for (int st = f.get(kOpGetFirst, 0); st == 0; st = f.call(kOpGetNext, 0)) {
    seen.push_back(name_of(f.data));
    const int n = static_cast<int>(seen.size());
    if (n != 100 && n != 400) continue;
    ASSERT_EQ(g.insert(numbered_rec(2 * n + 301)), 0);
    ASSERT_EQ(exit_code_of(spawn_child([&] {
                Open h;
                if (h.open(path) != 0) return 1;
                if (h.insert(numbered_rec(2 * n + 601)) != 0) return 2;
                return h.close() == 0 ? 0 : 3;
              })),
              0);
    for (int i : {2 * n + 301, 2 * n + 601}) want.push_back(name_of(numbered_rec(i)));
    usleep(300 * 1000);
  }
  ASSERT_EQ(g.close(), 0);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(seen, want);
  ASSERT_EQ(f.close(), 0);
}

// What a hint read serves no longer than a read snapshot does: another
// process's commit is seen once the bound has passed.
TEST_P(RecmgrProcesses, AnotherProcessesCommitsAppearPastAHint) {
  std::string path = make_scratch_dir() + "/cases";
  ASSERT_EQ(create_file(path, cases_spec()), 0);
  Open f;
  ASSERT_EQ(f.open(path), 0);
  for (int i : {0, 2}) ASSERT_EQ(f.insert(numbered_rec(i)), 0);
  auto name = [](int i) { return numbered_rec(i).substr(0, 10); };
  ASSERT_EQ(btrv_prefetch(f.pos.data(), 0, {name(1), name(2)}), 0);
  ASSERT_EQ(exit_code_of(spawn_child([&] {
              Open g;
              if (g.open(path) != 0) return 1;
              if (g.insert(numbered_rec(1)) != 0) return 2;
              return g.close() == 0 ? 0 : 3;
            })),
            0);
  usleep(300 * 1000);
  EXPECT_EQ(f.get(kOpGetEqual, 0, name(1)), 0);
  EXPECT_EQ(f.walk(kOpGetNext, 0), (std::vector<std::string>{"R0000002"}));
  ASSERT_EQ(f.close(), 0);
}

// A record another process changes or deletes after a hint read it is
// seen as it is now once the bound has passed: the hint never serves the
// old record longer than a read snapshot would.
TEST_P(RecmgrProcesses, ChangesElsewhereAfterAHintAppearPastTheBound) {
  std::string path = make_scratch_dir() + "/cases";
  ASSERT_EQ(create_file(path, cases_spec()), 0);
  Open f;
  ASSERT_EQ(f.open(path), 0);
  for (int i : {1, 2, 3}) ASSERT_EQ(f.insert(numbered_rec(i)), 0);
  auto name = [](int i) { return numbered_rec(i).substr(0, 10); };
  ASSERT_EQ(btrv_prefetch(f.pos.data(), 0, {name(1), name(2), name(3)}), 0);
  ASSERT_EQ(exit_code_of(spawn_child([&] {
              Open g;
              if (g.open(path) != 0) return 1;
              if (g.get(kOpGetEqual, 0, name(2)) != 0) return 2;
              const uint32_t amount = 777;
              std::memcpy(&g.data[28], &amount, 4);
              if (g.call(kOpUpdate, 0) != 0) return 3;
              if (g.get(kOpGetEqual, 0, name(3)) != 0 || g.call(kOpDelete, 0) != 0) return 4;
              return g.close() == 0 ? 0 : 5;
            })),
            0);
  usleep(300 * 1000);
  ASSERT_EQ(f.get(kOpGetEqual, 0, name(2)), 0);
  uint32_t amount = 0;
  std::memcpy(&amount, &f.data[28], 4);
  EXPECT_EQ(amount, 777u);
  EXPECT_EQ(f.get(kOpGetEqual, 0, name(3)), kStatusKeyNotFound);
  ASSERT_EQ(f.get(kOpGetEqual, 0, name(1)), 0);
  EXPECT_EQ(f.walk(kOpGetNext, 0), (std::vector<std::string>{"R0000002"}));
  ASSERT_EQ(f.close(), 0);
}

TEST_P(RecmgrProcesses, InsertWhileAnotherScans) {
  std::string dir = make_scratch_dir();
  std::string path = dir + "/cases";
  ASSERT_EQ(create_file(path, cases_spec()), 0);
  constexpr int kCount = 1500;
  pid_t writer = spawn_child([&] {
    Open f;
    if (f.open(path) != 0) return 1;
    for (int i = 0; i < kCount; ++i)
      if (f.insert(numbered_rec(i)) != 0) return 2;
    return f.close() == 0 ? 0 : 3;
  });
  pid_t scanner = spawn_child([&] {
    Open f;
    if (f.open(path) != 0) return 1;
    // Repeated scans by key 1 must always come back in key order.
    for (int round = 0; round < 30; ++round) {
      std::string last;
      for (int st = f.get(kOpGetFirst, 1); st == 0; st = f.get(kOpGetNext, 1)) {
        std::string k(f.key.data(), 6);
        std::string ordered = std::string(1, static_cast<char>(k[1] ^ 0x80)) + k[0] + k[5] + k[4] + k[3] + k[2];
        if (ordered < last) return 4;
        last = ordered;
      }
    }
    return f.close() == 0 ? 0 : 3;
  });
  EXPECT_EQ(exit_code_of(writer), 0);
  EXPECT_EQ(exit_code_of(scanner), 0);
  Open f;
  ASSERT_EQ(f.open(path), 0);
  ASSERT_EQ(f.get(kOpGetFirst, 0), 0);
  EXPECT_EQ(f.walk(kOpGetNext, 0).size(), static_cast<size_t>(kCount - 1));
  ASSERT_EQ(f.close(), 0);
}

TEST_P(RecmgrProcesses, ExclusiveOpenKeepsOthersOut) {
  std::string dir = make_scratch_dir();
  std::string path = dir + "/cases";
  ASSERT_EQ(create_file(path, cases_spec()), 0);
  Open holder;
  ASSERT_EQ(holder.open(path, kModeExclusive), 0);
  pid_t other = spawn_child([&] {
    Open f;
    auto t0 = std::chrono::steady_clock::now();
    if (f.open(path, kModeNormal, kOpOpen + kOpNoWaitBias) != kStatusFileInUse) return 1;
    if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(300)) return 2;
    if (f.open(path, kModeReadOnly) != kStatusFileInUse) return 3;  // after waiting
    return 0;
  });
  EXPECT_EQ(exit_code_of(other), 0);
  // Within this process too.
  Open second;
  EXPECT_EQ(second.open(path, kModeNormal, kOpOpen + kOpNoWaitBias), kStatusFileInUse);
  // The holder's own work is unharmed by the refused openers.
  EXPECT_EQ(holder.insert(numbered_rec(1)), 0);
  ASSERT_EQ(holder.close(), 0);
  pid_t later = spawn_child([&] {
    Open f;
    return f.open(path, kModeNormal, kOpOpen + kOpNoWaitBias) == 0 ? 0 : 1;
  });
  EXPECT_EQ(exit_code_of(later), 0);
  // An exclusive opener is refused while a normal opener holds the file.
  Open normal;
  ASSERT_EQ(normal.open(path), 0);
  pid_t excl = spawn_child([&] {
    Open f;
    return f.open(path, kModeExclusive, kOpOpen + kOpNoWaitBias) == kStatusFileInUse ? 0 : 1;
  });
  EXPECT_EQ(exit_code_of(excl), 0);
  ASSERT_EQ(normal.close(), 0);
}

// The opens and guards of one process exclude each other exactly as those
// of two processes do, though on the server they share one session; and
// Close lets go at once while the process goes on.
TEST_P(RecmgrProcesses, OneProcessesOpensAndGuardsExcludeAsAnothersWould) {
  std::string dir = make_scratch_dir();
  std::string path = dir + "/cases";
  ASSERT_EQ(create_file(path, cases_spec()), 0);
  const int no_wait = kOpOpen + kOpNoWaitBias;
  Open first, second, third;
  ASSERT_EQ(first.open(path), 0);
  ASSERT_EQ(second.open(path, kModeReadOnly), 0);
  EXPECT_EQ(third.open(path, kModeExclusive, no_wait), kStatusFileInUse);
  EXPECT_EQ(create_file(path, cases_spec()), kStatusFileInUse);  // a replacing Create
  ASSERT_EQ(first.close(), 0);
  EXPECT_EQ(third.open(path, kModeExclusive, no_wait), kStatusFileInUse);  // the second holds it still
  auto exclusive_elsewhere = [&] {
    return exit_code_of(spawn_child([&] {
      Open f;
      return f.open(path, kModeExclusive, no_wait) == 0 && f.close() == 0 ? 0 : 1;
    }));
  };
  EXPECT_EQ(exclusive_elsewhere(), 1);
  ASSERT_EQ(second.close(), 0);
  EXPECT_EQ(exclusive_elsewhere(), 0);
  ASSERT_EQ(third.open(path, kModeExclusive, no_wait), 0);
  EXPECT_EQ(first.open(path, kModeReadOnly, no_wait), kStatusFileInUse);
  EXPECT_EQ(third.insert(numbered_rec(1)), 0);
  ASSERT_EQ(third.close(), 0);

  std::unique_ptr<FileGuard> guard, again;
  GuardFailure why;
  ASSERT_EQ(try_data_file_guard(dir + "/sortfile", &guard, &why), 0);
  EXPECT_EQ(try_data_file_guard(dir + "/sortfile", &again, &why), kStatusFileInUse);
  guard.reset();
  EXPECT_EQ(try_data_file_guard(dir + "/sortfile", &again, &why), 0);
}

// A process killed while it holds files open, one of them exclusively,
// and a guard: the next process opens and guards them, waiting no longer
// than an open's wait.
TEST_P(RecmgrProcesses, KilledHolderLetsGoOfItsFilesAndGuard) {
  std::string dir = make_scratch_dir();
  std::string shared = dir + "/cases", alone = dir + "/notes", guarded = dir + "/sortfile";
  ASSERT_EQ(create_file(shared, cases_spec()), 0);
  ASSERT_EQ(create_file(alone, cases_spec()), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t holder = spawn_child([&] {
    close(fds[0]);
    Open a, b;
    std::unique_ptr<FileGuard> guard;
    GuardFailure why;
    if (a.open(shared) != 0 || b.open(alone, kModeExclusive) != 0) return 1;
    if (try_data_file_guard(guarded, &guard, &why) != 0) return 2;
    if (a.insert(numbered_rec(1)) != 0) return 3;
    char ready = 'y';
    if (write(fds[1], &ready, 1) != 1) return 4;
    for (;;) pause();
  });
  close(fds[1]);
  char ready = 'n';
  ASSERT_EQ(read(fds[0], &ready, 1), 1);
  close(fds[0]);
  const int no_wait = kOpOpen + kOpNoWaitBias;
  Open f;
  std::unique_ptr<FileGuard> guard;
  GuardFailure why;
  EXPECT_EQ(f.open(shared, kModeExclusive, no_wait), kStatusFileInUse);
  EXPECT_EQ(f.open(alone, kModeReadOnly, no_wait), kStatusFileInUse);
  EXPECT_EQ(try_data_file_guard(guarded, &guard, &why), kStatusFileInUse);
  kill(holder, SIGKILL);
  int status;
  waitpid(holder, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(f.open(alone, kModeExclusive), 0);  // with the open's wait
  ASSERT_EQ(f.close(), 0);
  ASSERT_EQ(f.open(shared, kModeExclusive), 0);
  ASSERT_EQ(f.get(kOpGetFirst, 0), 0);
  EXPECT_EQ(name_of(f.data), "R0000001");
  ASSERT_EQ(f.close(), 0);
  EXPECT_EQ(try_data_file_guard(guarded, &guard, &why), 0);
}

// A writer meets a record another writer has not committed yet (a batch
// of accelerated inserts holding the same unique key): it waits for the
// other, then answers what the committed file says; a holder that does
// not let go within the wait makes it answer 84.
TEST_P(RecmgrProcesses, WriterWaitsForAnother) {
  std::string dir = make_scratch_dir();
  std::string path = dir + "/cases";
  ASSERT_EQ(create_file(path, cases_spec()), 0);
  struct Case {
    int hold_ms;
    int status;
  } cases[] = {{600, kStatusDuplicateKey}, {4500, kStatusRecordInUse}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hold_ms);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string rec = numbered_rec(c.hold_ms);
    pid_t holder = spawn_child([&] {
      close(fds[0]);
      Open f;
      if (f.open(path, kModeAccelerated) != 0) return 1;
      if (f.insert(rec) != 0) return 2;
      char ready = 'y';
      if (write(fds[1], &ready, 1) != 1) return 3;
      usleep(static_cast<useconds_t>(c.hold_ms) * 1000);
      return f.close() == 0 ? 0 : 4;  // commits the batch
    });
    close(fds[1]);
    char ready = 'n';
    ASSERT_EQ(read(fds[0], &ready, 1), 1);
    close(fds[0]);
    Open f;
    ASSERT_EQ(f.open(path), 0);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(f.insert(rec), c.status);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));  // it did wait
    ASSERT_EQ(f.close(), 0);
    EXPECT_EQ(exit_code_of(holder), 0);
  }
}

TEST_P(RecmgrProcesses, KilledWriterLosesNothingAcknowledged) {
  std::string dir = make_scratch_dir();
  std::string path = dir + "/cases";
  ASSERT_EQ(create_file(path, cases_spec()), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t writer = spawn_child([&] {
    close(fds[0]);
    Open f;
    if (f.open(path) != 0) return 1;
    for (int i = 0;; ++i) {
      if (f.insert(numbered_rec(i)) != 0) return 2;
      if (write(fds[1], &i, sizeof i) != sizeof i) return 3;  // acknowledged
    }
  });
  close(fds[1]);
  int acknowledged = -1, i;
  while (acknowledged < 400 && read(fds[0], &i, sizeof i) == sizeof i) acknowledged = i;
  kill(writer, SIGKILL);
  while (read(fds[0], &i, sizeof i) == sizeof i) acknowledged = i;
  close(fds[0]);
  int status;
  waitpid(writer, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  Open f;
  ASSERT_EQ(f.open(path), 0);
  for (int n = 0; n <= acknowledged; ++n) {
    std::string want = numbered_rec(n);
    ASSERT_EQ(f.get(kOpGetEqual, 0, want.substr(0, 10)), 0) << n;
    ASSERT_EQ(f.data, want);
  }
  EXPECT_EQ(f.insert(numbered_rec(1000000)), 0);
  ASSERT_EQ(f.close(), 0);
}

// The server ends the sessions of the firm's clients (a restart, an
// administrator): the next call on an open file answers 91, and files and
// guards open again once the server is back, the first open after the
// loss included.
TEST(RecmgrServer, LostSessionAnswersUnreachable) {
  EngineChoice server(Engine::kServer);
  if (!server.available()) GTEST_SKIP() << "no test database server: set ZT_TEST_PGSERVER (make test starts one)";
  std::string path = make_scratch_dir() + "/cases";
  ASSERT_EQ(create_file(path, cases_spec()), 0);
  Open f;
  ASSERT_EQ(f.open(path), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(f.insert(numbered_rec(i)), 0);
  ASSERT_EQ(f.get(kOpGetFirst, 0), 0);
  PgConnection admin;
  ASSERT_EQ(admin.connect(test_server_conninfo(), 3000), 0);
  // Ends the session that holds this file's open lock, and no other test's.
  auto end_session = [&] {
    PgResult ended;
    ASSERT_EQ(admin.exec("",
                         "SELECT pg_terminate_backend(l.pid) FROM pg_locks l JOIN zt_files f ON l.locktype = "
                         "'advisory' AND l.classid = 23124 AND l.objid = f.id AND l.objsubid = 2 WHERE f.path = $1",
                         {PgParam::of_bytes(path)}, &ended),
              0);
    ASSERT_EQ(ended.rows(), 1);
  };
  end_session();
  // The first use after the loss is a guard, then an open.
  std::unique_ptr<FileGuard> guard;
  GuardFailure why;
  EXPECT_EQ(try_data_file_guard(path + ".sort", &guard, &why), 0);
  EXPECT_EQ(f.get(kOpGetNext, 0), kStatusServerUnreachable);
  EXPECT_EQ(f.insert(numbered_rec(9)), kStatusServerUnreachable);
  EXPECT_EQ(f.close(), 0);
  ASSERT_EQ(f.open(path), 0);
  end_session();
  Open other;
  ASSERT_EQ(other.open(path), 0);
  ASSERT_EQ(other.get(kOpGetFirst, 0), 0);
  EXPECT_EQ(other.walk(kOpGetNext, 0).size(), 2u);
  ASSERT_EQ(other.close(), 0);
  EXPECT_EQ(f.get(kOpGetFirst, 0), kStatusServerUnreachable);
  EXPECT_EQ(f.close(), 0);
}

// The server session that holds the open lock of the file at `path`.
int64_t session_of(PgConnection& admin, const std::string& path) {
  PgResult r;
  if (admin.exec("", "SELECT l.pid::bigint FROM pg_locks l JOIN zt_files f ON l.locktype = 'advisory' "
                     "AND l.classid = 23124 AND l.objid = f.id AND l.objsubid = 2 WHERE f.path = $1",
                 {PgParam::of_bytes(path)}, &r) != 0 || r.rows() != 1)
    return 0;
  return r.int8(0, 0);
}

// Holds every lock of the records' table of the file at `path` in an open
// transaction of `admin`, so that a statement reading it waits.
int lock_records(PgConnection& admin, const std::string& path) {
  PgResult r;
  int st = admin.exec("", "SELECT id::bigint FROM zt_files WHERE path = $1", {PgParam::of_bytes(path)}, &r);
  if (st != 0 || r.rows() != 1) return st != 0 ? st : -1;
  const std::string lock = "LOCK TABLE zt_rec_" + std::to_string(r.int8(0, 0)) + " IN ACCESS EXCLUSIVE MODE";
  st = admin.exec_simple("BEGIN");
  return st != 0 ? st : admin.exec_simple(lock.c_str());
}

// Whether the session `pid` comes to wait for a lock within two seconds.
bool comes_to_wait(PgConnection& admin, int64_t pid) {
  for (int i = 0; i < 200; ++i) {
    PgResult r;
    if (admin.exec("", "SELECT 1 FROM pg_stat_activity WHERE pid = $1 AND wait_event_type = 'Lock'",
                   {PgParam::of_int8(pid)}, &r) == 0 &&
        r.rows() == 1)
      return true;
    usleep(10 * 1000);
  }
  return false;
}

// A hint whose statement the server ends with a failure while it is on its
// way (cancelled while it waits for a lock) serves nothing: the look-up it
// was for asks the server and answers as without it, for a hint of keys
// and one of positions; the file goes on.
TEST(RecmgrServer, AHintFailedOnTheServerLeavesTheLookUpToAsk) {
  EngineChoice server(Engine::kServer);
  if (!server.available()) GTEST_SKIP() << "no test database server: set ZT_TEST_PGSERVER (make test starts one)";
  std::string path = make_scratch_dir() + "/cases";
  ASSERT_EQ(create_file(path, cases_spec()), 0);
  Open f;
  ASSERT_EQ(f.open(path), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(f.insert(numbered_rec(i)), 0);
  // Record 0 is hinted once without the lock, so that the statement is
  // prepared; record 1 under the lock.
  std::string names[2];
  uint32_t at[2] = {};
  for (int i : {0, 1}) {
    names[i] = numbered_rec(i).substr(0, 10);
    ASSERT_EQ(f.get(kOpGetEqual, 0, names[i]), 0);
    ASSERT_EQ(f.call(kOpGetPosition, 0), 0);
    std::memcpy(&at[i], f.data.data(), 4);
  }
  auto direct = [&](int i) {
    f.data.assign(kLen, '\0');
    std::memcpy(f.data.data(), &at[i], 4);
    return f.call(kOpGetDirect, 0);
  };
  PgConnection admin;
  ASSERT_EQ(admin.connect(test_server_conninfo(), 3000), 0);
  const int64_t pid = session_of(admin, path);
  ASSERT_NE(pid, 0);
  for (bool positions : {false, true}) {
    SCOPED_TRACE(positions ? "positions" : "keys");
    auto hint = [&](int i) {
      return positions ? btrv_prefetch_positions(f.pos.data(), {at[i]})
                       : btrv_prefetch(f.pos.data(), 0, {names[i]});
    };
    auto look_up = [&](int i) { return positions ? direct(i) : f.get(kOpGetEqual, 0, names[i]); };
    ASSERT_EQ(hint(0), 0);
    ASSERT_EQ(look_up(0), 0);
    ASSERT_EQ(lock_records(admin, path), 0);
    ASSERT_EQ(hint(1), 0);
    ASSERT_TRUE(comes_to_wait(admin, pid));
    PgResult cancelled;
    ASSERT_EQ(admin.exec("", "SELECT pg_cancel_backend($1::integer)", {PgParam::of_int8(pid)}, &cancelled), 0);
    ASSERT_EQ(admin.exec_simple("COMMIT"), 0);
    ASSERT_EQ(look_up(1), 0);
    EXPECT_EQ(f.data, numbered_rec(1));
  }
  EXPECT_EQ(f.walk(kOpGetNext, 0), (std::vector<std::string>{"R0000002"}));
  ASSERT_EQ(f.close(), 0);
}

// The session lost while a hint is on its way: the look-up answers 91, as
// any call on the lost session, and the file opens again.
TEST(RecmgrServer, SessionLostWhileAHintIsOnItsWay) {
  EngineChoice server(Engine::kServer);
  if (!server.available()) GTEST_SKIP() << "no test database server: set ZT_TEST_PGSERVER (make test starts one)";
  std::string path = make_scratch_dir() + "/cases";
  ASSERT_EQ(create_file(path, cases_spec()), 0);
  Open f;
  ASSERT_EQ(f.open(path), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(f.insert(numbered_rec(i)), 0);
  const std::string name1 = numbered_rec(1).substr(0, 10);
  PgConnection admin;
  ASSERT_EQ(admin.connect(test_server_conninfo(), 3000), 0);
  const int64_t pid = session_of(admin, path);
  ASSERT_NE(pid, 0);
  // Once without the lock for another record, so that the statement is
  // prepared.
  const std::string name0 = numbered_rec(0).substr(0, 10);
  ASSERT_EQ(btrv_prefetch(f.pos.data(), 0, {name0}), 0);
  ASSERT_EQ(f.get(kOpGetEqual, 0, name0), 0);
  ASSERT_EQ(lock_records(admin, path), 0);
  ASSERT_EQ(btrv_prefetch(f.pos.data(), 0, {name1}), 0);
  ASSERT_TRUE(comes_to_wait(admin, pid));
  PgResult ended;
  ASSERT_EQ(admin.exec("", "SELECT pg_terminate_backend($1::integer)", {PgParam::of_int8(pid)}, &ended), 0);
  ASSERT_EQ(admin.exec_simple("COMMIT"), 0);
  EXPECT_EQ(f.get(kOpGetEqual, 0, name1), kStatusServerUnreachable);
  EXPECT_EQ(f.close(), 0);
  ASSERT_EQ(f.open(path), 0);
  ASSERT_EQ(f.get(kOpGetEqual, 0, name1), 0);
  EXPECT_EQ(f.data, numbered_rec(1));
  ASSERT_EQ(f.close(), 0);
}

// Begin, End and Abort Transaction on one file: nothing of it is seen by
// another opener until it ends, an abort, a close or a killed process
// leaves the file as it was, and a write refused inside it leaves nothing
// of itself while the rest goes on.
class RecmgrTransactions : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (IsSkipped()) return;
    path_ = make_scratch_dir() + "/cases";
    ASSERT_EQ(create_file(path_, cases_spec()), 0);
    ASSERT_EQ(f_.open(path_), 0);
    ASSERT_EQ(f_.insert(numbered_rec(0)), 0);
  }
  void TearDown() override {
    (void)f_.close();
    EngineTest::TearDown();
  }
  // Records another opener of the file sees.
  size_t seen_by_another() {
    Open other;
    if (other.open(path_, kModeReadOnly) != 0) return 0;
    size_t n = other.get(kOpGetFirst, 0) == 0 ? 1 : 0;
    if (n) n += other.walk(kOpGetNext, 0).size();
    (void)other.close();
    return n;
  }
  int control(int op) { return f_.call(op, 0); }
  std::string path_;
  Open f_;
};
INSTANTIATE_ENGINES(RecmgrTransactions);

TEST_P(RecmgrTransactions, EndMakesAllAtOnceAbortNone) {
  for (int end_op : {kOpAbortTransaction, kOpEndTransaction}) {
    SCOPED_TRACE(end_op);
    ASSERT_EQ(control(kOpBeginTransaction), 0);
    EXPECT_EQ(control(kOpBeginTransaction), kStatusTransactionActive);
    const int base = end_op * 100;
    for (int i = 1; i <= 50; ++i) ASSERT_EQ(f_.insert(numbered_rec(base + i)), 0);
    // Within the transaction its writes are there; outside not yet.
    ASSERT_EQ(f_.get(kOpGetEqual, 0, numbered_rec(base + 7).substr(0, 10)), 0);
    ASSERT_EQ(f_.call(kOpDelete, 0), 0);
    EXPECT_EQ(seen_by_another(), 1u);
    ASSERT_EQ(control(end_op), 0);
    EXPECT_EQ(control(end_op), kStatusNoTransaction);
  }
  EXPECT_EQ(seen_by_another(), 1u + 49u);
  EXPECT_EQ(f_.get(kOpGetEqual, 0, numbered_rec(kOpAbortTransaction * 100 + 1).substr(0, 10)), kStatusKeyNotFound);  // aborted
}

TEST_P(RecmgrTransactions, RefusedWritesInsideLeaveNothingOfThemselves) {
  ASSERT_EQ(control(kOpBeginTransaction), 0);
  ASSERT_EQ(f_.insert(numbered_rec(1)), 0);
  // A duplicate on the unique key 0: refused, and none of its other keys
  // stays behind.
  std::string dup = numbered_rec(1);
  dup[28] = 9;  // another amount (key 4)
  EXPECT_EQ(f_.insert(dup), kStatusDuplicateKey);
  // An update onto a name another record holds: refused, the record stays.
  ASSERT_EQ(f_.get(kOpGetEqual, 0, numbered_rec(0).substr(0, 10)), 0);
  std::string changed = numbered_rec(1);
  changed[28] = 77;
  f_.data = changed;
  EXPECT_EQ(f_.call(kOpUpdate, 0), kStatusDuplicateKey);
  ASSERT_EQ(f_.insert(numbered_rec(2)), 0);
  ASSERT_EQ(control(kOpEndTransaction), 0);
  EXPECT_EQ(seen_by_another(), 3u);
  // Key 4 (amounts, descending) holds each record once: 2, 1, 0.
  ASSERT_EQ(f_.get(kOpGetFirst, 4), 0);
  std::vector<std::string> names{name_of(f_.data)};
  for (const std::string& n : f_.walk(kOpGetNext, 4)) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"R0000002", "R0000001", "R0000000"}));
  ASSERT_EQ(f_.get(kOpGetEqual, 0, numbered_rec(0).substr(0, 10)), 0);
  EXPECT_EQ(f_.data, numbered_rec(0));
}

TEST_P(RecmgrTransactions, CloseAndKillLeaveTheFileAsItWas) {
  ASSERT_EQ(control(kOpBeginTransaction), 0);
  ASSERT_EQ(f_.insert(numbered_rec(1)), 0);
  ASSERT_EQ(f_.close(), 0);  // never commits
  EXPECT_EQ(seen_by_another(), 1u);
  ASSERT_EQ(f_.open(path_), 0);
  EXPECT_EQ(control(kOpEndTransaction), kStatusNoTransaction);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t loader = spawn_child([&] {
    close(fds[0]);
    Open f;
    if (f.open(path_) != 0 || f.call(kOpBeginTransaction, 0) != 0) return 1;
    for (int i = 1;; ++i) {
      if (f.insert(numbered_rec(i)) != 0) return 2;
      if (i == 300 && write(fds[1], &i, sizeof i) != sizeof i) return 3;
    }
  });
  close(fds[1]);
  int i = 0;
  ASSERT_EQ(read(fds[0], &i, sizeof i), static_cast<ssize_t>(sizeof i));
  kill(loader, SIGKILL);
  close(fds[0]);
  int status;
  waitpid(loader, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(seen_by_another(), 1u);
  // The file takes writes at once again.
  ASSERT_EQ(control(kOpBeginTransaction), 0);
  ASSERT_EQ(f_.insert(numbered_rec(1)), 0);
  ASSERT_EQ(control(kOpEndTransaction), 0);
  EXPECT_EQ(seen_by_another(), 2u);
}

// A scan that goes on across the Begin of a transaction on its file meets
// every record once and in order (the file's statements move to a
// connection of their own on the server, rows asked for ahead with them).
TEST_P(RecmgrTransactions, ScanGoesOnAcrossItsBegin) {
  for (int i = 1; i < 300; ++i) ASSERT_EQ(f_.insert(numbered_rec(i)), 0);
  ASSERT_EQ(f_.get(kOpGetFirst, 0), 0);
  std::vector<std::string> met{name_of(f_.data)};
  for (int i = 0; i < 150; ++i) {
    ASSERT_EQ(f_.call(kOpGetNext, 0), 0);
    met.push_back(name_of(f_.data));
  }
  ASSERT_EQ(control(kOpBeginTransaction), 0);
  for (const std::string& n : f_.walk(kOpGetNext, 0)) met.push_back(n);
  ASSERT_EQ(control(kOpEndTransaction), 0);
  ASSERT_EQ(met.size(), 300u);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(met[static_cast<size_t>(i)], name_of(numbered_rec(i)));
}

// A transaction covers its own file only: another file's writes in the
// same process go in at once and stay whatever becomes of it.
TEST_P(RecmgrTransactions, TakesInNoOtherFilesWrites) {
  const std::string other_path = path_ + "2";
  ASSERT_EQ(create_file(other_path, cases_spec()), 0);
  Open other;
  ASSERT_EQ(other.open(other_path), 0);
  auto records_in_other = [&] {
    Open reader;
    if (reader.open(other_path, kModeReadOnly) != 0) return size_t{0};
    size_t n = reader.get(kOpGetFirst, 0) == 0 ? 1 + reader.walk(kOpGetNext, 0).size() : 0;
    (void)reader.close();
    return n;
  };
  for (int end_op : {kOpAbortTransaction, kOpEndTransaction}) {
    SCOPED_TRACE(end_op);
    ASSERT_EQ(control(kOpBeginTransaction), 0);
    ASSERT_EQ(f_.insert(numbered_rec(end_op * 10)), 0);
    const size_t before = records_in_other();
    ASSERT_EQ(other.insert(numbered_rec(end_op * 10 + 1)), 0);
    ASSERT_EQ(other.get(kOpGetEqual, 0, numbered_rec(end_op * 10 + 1).substr(0, 10)), 0);
    other.data = numbered_rec(end_op * 10 + 1);
    other.data[28] = 5;
    ASSERT_EQ(other.call(kOpUpdate, 0), 0);
    EXPECT_EQ(records_in_other(), before + 1);  // committed already
    EXPECT_EQ(seen_by_another(), 1u);
    ASSERT_EQ(control(end_op), 0);
    EXPECT_EQ(records_in_other(), before + 1);
  }
  EXPECT_EQ(seen_by_another(), 2u);  // the first record and the one ended
  EXPECT_EQ(f_.get(kOpGetEqual, 0, numbered_rec(kOpAbortTransaction * 10).substr(0, 10)), kStatusKeyNotFound);
  ASSERT_EQ(other.close(), 0);
}

TEST_P(RecmgrTransactions, ReadOnlyOpenerCannotBeginOne) {
  Open reader;
  ASSERT_EQ(reader.open(path_, kModeReadOnly), 0);
  EXPECT_EQ(reader.call(kOpBeginTransaction, 0), kStatusAccessDenied);
  EXPECT_EQ(reader.call(kOpAbortTransaction, 0), kStatusNoTransaction);
  ASSERT_EQ(reader.close(), 0);
}

// A data file's path is only ever a path: a relative directory named
// "file:x" is that directory, even where the SQLite library reads names as
// URIs by default (switched on here in a process of its own); the lock and
// the data are the same file.
TEST(RecmgrPaths, APathIsNeverReadAsAUri) {
  if (std::getenv("ZTSERVER") != nullptr) GTEST_SKIP() << "SQLite files only";
  const std::string dir = make_scratch_dir();
  pid_t child = spawn_child([&] {
    sqlite3_shutdown();
    if (sqlite3_config(SQLITE_CONFIG_URI, 1) != SQLITE_OK || sqlite3_initialize() != SQLITE_OK) return 1;
    if (chdir(dir.c_str()) != 0 || mkdir("file:x", 0755) != 0 || mkdir("x", 0755) != 0) return 2;
    if (create_file("file:x/cases", cases_spec()) != 0) return 3;
    struct stat st;
    if (stat("./file:x/cases", &st) != 0 || stat("x/cases", &st) == 0) return 4;
    Open f;
    if (f.open("file:x/cases") != 0 || f.insert(numbered_rec(1)) != 0 || f.close() != 0) return 5;
    if (stat("x/cases", &st) == 0) return 6;
    return 0;
  });
  EXPECT_EQ(exit_code_of(child), 0);
}

// A data file reached through a symbolic link is the file the link names;
// a Create never writes through one, so the file a link names survives.
TEST(RecmgrPaths, SymbolicLinksAreFollowedToReadAndNeverToCreate) {
  if (std::getenv("ZTSERVER") != nullptr) GTEST_SKIP() << "SQLite files only";
  const std::string dir = make_scratch_dir();
  ASSERT_EQ(create_file(dir + "/cases", cases_spec()), 0);
  {
    Open f;
    ASSERT_EQ(f.open(dir + "/cases"), 0);
    ASSERT_EQ(f.insert(numbered_rec(1)), 0);
    ASSERT_EQ(f.close(), 0);
  }
  ASSERT_EQ(symlink((dir + "/cases").c_str(), (dir + "/link").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/nowhere").c_str(), (dir + "/dangling").c_str()), 0);
  Open f;
  ASSERT_EQ(f.open(dir + "/link"), 0);
  ASSERT_EQ(f.get(kOpGetFirst, 0), 0);
  EXPECT_EQ(name_of(f.data), name_of(numbered_rec(1)));
  // Held exclusively through its link, the file is in use by its own name.
  Open other;
  ASSERT_EQ(f.close(), 0);
  ASSERT_EQ(f.open(dir + "/link", kModeExclusive), 0);
  EXPECT_EQ(other.open(dir + "/cases", kModeNormal, kOpOpen + kOpNoWaitBias), kStatusFileInUse);
  ASSERT_EQ(f.close(), 0);
  EXPECT_EQ(f.open(dir + "/dangling"), kStatusFileNotFound);

  // A Create at a link replaces the link itself, never what it names.
  struct stat st;
  for (const char* name : {"/dangling", "/link"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(create_file(dir + name, cases_spec()), 0);
    ASSERT_EQ(lstat((dir + name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
  }
  EXPECT_NE(lstat((dir + "/nowhere").c_str(), &st), 0);
  ASSERT_EQ(f.open(dir + "/cases"), 0);
  EXPECT_EQ(f.get(kOpGetFirst, 0), 0);  // the file the link named keeps its record
  ASSERT_EQ(f.close(), 0);
}

}  // namespace
}  // namespace zt
