#include "data/read_ahead.h"

#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/program_style.h"
#include "data/layout.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_profiles.h"

namespace zt {
namespace {

// Over block bounds the records come back in key order, each in the
// buffer as its read left it; a new block is read at 0, 64 and 128; the
// end of the file is met once every record was handed out, with the file
// layer's status as that read left it.
TEST(ReadAhead, HandsOutEveryRecordInOrderAcrossBlocks) {
  set_program_style(kStylePnsales);
  test::FirmBuilder firm;
  firm.with_defaults();
  for (int i = 0; i < 130; ++i) {
    ArSpec a;
    char name[16];
    std::snprintf(name, sizeof name, "N%04d", 129 - i);
    a.name = name;
    a.account = "1";
    firm.add_ar(a);
  }
  ASSERT_TRUE(firm.build());
  setenv("ZTREST", firm.dir().c_str(), 1);
  ASSERT_EQ(open_files(kModeReadOnly), 0);
  FileEntry* ar = _file[kFileAr];
  ASSERT_EQ(bt_open(ar, kModeReadOnly), 0);
  uint8_t key[kKeyBufferSize] = {};
  ReadAhead block(ar, key, 0, ar_rec::kLength);
  std::vector<int> fresh_at;
  int n = 0;
  for (bool fresh = false; block.next(&fresh); ++n) {
    if (fresh) fresh_at.push_back(n);
    char want[16];
    std::snprintf(want, sizeof want, "N%04d", n);
    ASSERT_EQ(get_text(ar->rec_buf, ar_rec::name).substr(0, 5), want) << n;
    ASSERT_EQ(ar->rec_len, ar_rec::kLength);
  }
  EXPECT_EQ(n, 130);
  EXPECT_EQ(fresh_at, (std::vector<int>{0, 64, 128}));
  EXPECT_EQ(block.status(), kStatusEndOfFile);
  EXPECT_EQ(btrv_errno, kStatusEndOfFile);
  bool fresh = true;
  EXPECT_FALSE(block.next(&fresh));
  close_files();
  unsetenv("ZTREST");
}

}  // namespace
}  // namespace zt
