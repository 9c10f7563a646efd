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
// buffer as its read left it; each block is offered as soon as it is read,
// the first two before the first record, each later one as the block
// before it begins; the end of the file is met once every record was
// handed out, with the file layer's status as that read left it.
TEST(ReadAhead, HandsOutEveryRecordInOrderAcrossBlocks) {
  set_program_style(kStylePnsales);
  test::FirmBuilder firm;
  firm.with_defaults();
  for (int i = 0; i < 200; ++i) {
    ArSpec a;
    char name[16];
    std::snprintf(name, sizeof name, "N%04d", 199 - i);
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
  int n = 0;
  // Per block offered: the record handed out when it came, and its first
  // record's name and its count.
  std::vector<std::string> offered;
  ReadAhead block(ar, key, 0, ar_rec::kLength, [&](const RecordBlock& b) {
    offered.push_back(std::to_string(n) + ":" + get_text(b.record(0), ar_rec::name).substr(0, 5) + "/" +
                      std::to_string(b.count()));
  });
  for (; block.next(); ++n) {
    char want[16];
    std::snprintf(want, sizeof want, "N%04d", n);
    ASSERT_EQ(get_text(ar->rec_buf, ar_rec::name).substr(0, 5), want) << n;
    ASSERT_EQ(ar->rec_len, ar_rec::kLength);
  }
  EXPECT_EQ(n, 200);
  EXPECT_EQ(offered, (std::vector<std::string>{"0:N0000/64", "0:N0064/64", "64:N0128/64", "128:N0192/8"}));
  EXPECT_EQ(block.status(), kStatusEndOfFile);
  EXPECT_EQ(btrv_errno, kStatusEndOfFile);
  EXPECT_FALSE(block.next());
  close_files();
  unsetenv("ZTREST");
}

}  // namespace
}  // namespace zt
