// The file layer on records that do not fit its buffers, and on a table
// closed more than once.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "data/file_table.h"
#include "data/screen_log_testutil.h"
#include "platform/recmgr/recmgr_testutil.h"
#include "tests/support/firm_builder.h"
#include "console/program_style.h"
#include "tests/support/program_profiles.h"

namespace zt {
namespace {

// An entry on a file of variable-length records (16 bytes and more, key 0
// on the first 8), read through a buffer of `capacity` bytes.
struct SmallEntry {
  FileEntry e{};
  std::unique_ptr<uint8_t[]> buf;
  SmallEntry(const std::string& path, uint16_t capacity) : buf(new uint8_t[capacity]()) {
    std::strcpy(e.path, path.c_str());
    e.rec_buf = buf.get();
    e.buf_size = capacity;
    e.rec_len = capacity;
  }
};

TEST(FileLayerFaults, RecordLongerThanTheEntrysBuffer) {
  set_program_style(kStylePnsales);
  std::string path = make_scratch_dir() + "/var";
  ASSERT_EQ(create_file(path, build_file_spec(16, {{{1, 8}}}, 1)), 0);
  SmallEntry big(path, 64);
  ASSERT_EQ(bt_open(&big.e, 0), 0);
  std::memset(big.buf.get(), 'L', 64);
  std::memcpy(big.buf.get(), "LONG    ", 8);
  big.e.rec_len = 64;
  uint8_t key[kKeyBufferSize] = {};
  ASSERT_EQ(bt_insert(&big.e, key, 0), 0);
  ASSERT_EQ(bt_get(&big.e, key, kOpGetFirst, 0), 0);
  uint32_t pos = bt_getpos(&big.e);
  ASSERT_NE(pos, 0u);

  // The sanitizer build sees any write past the 20 bytes.
  SmallEntry small(path, 20);
  ASSERT_EQ(bt_open(&small.e, 0), 0);
  EXPECT_EQ(bt_get(&small.e, key, kOpGetFirst, 0), kStatusDataBufferTooShort);
  EXPECT_EQ(btrv_errno, kStatusDataBufferTooShort);
  EXPECT_EQ(small.buf[0], 0);
  EXPECT_EQ(bt_getpos(&small.e), 0u);  // nothing became current
  EXPECT_EQ(bt_getdirect(&small.e, key, pos, 0), kStatusDataBufferTooShort);
  SmallEntry tiny(path, 3);
  ASSERT_EQ(bt_open(&tiny.e, 0), 0);
  EXPECT_EQ(bt_getdirect(&tiny.e, key, pos, 0), kStatusDataBufferTooShort);
  // The big buffer reads it whole, by position too.
  std::memset(big.buf.get(), 0, 64);
  ASSERT_EQ(bt_getdirect(&big.e, key, pos, 0), 0);
  EXPECT_EQ(big.e.rec_len, 64);
  EXPECT_EQ(std::memcmp(big.buf.get(), "LONG    LLLL", 12), 0);
  EXPECT_EQ(bt_getdirect(&big.e, key, 0, 0), kStatusInvalidRecordAddress);
  for (SmallEntry* s : {&big, &small, &tiny}) EXPECT_EQ(bt_close(&s->e), 0);
  EXPECT_EQ(bt_close(&big.e), kStatusFileNotOpen);
}

TEST(FileLayerFaults, CloseFilesTwiceThenOpenAgain) {
  set_program_style(kStylePnsales);
  test::FirmBuilder firm;
  firm.with_defaults();
  ASSERT_TRUE(firm.build());
  setenv("ZTREST", firm.dir().c_str(), 1);
  test::ScreenLog log("");
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(open_files(0), 0);
    ASSERT_EQ(bt_open(_file[kFileAr], 0), 0);
    close_files();
    close_files();
    for (FileEntry* e : _file) EXPECT_EQ(e, nullptr);
  }
  EXPECT_FALSE(log.saw("rror")) << log.dump();
  unsetenv("ZTREST");
}

}  // namespace
}  // namespace zt
