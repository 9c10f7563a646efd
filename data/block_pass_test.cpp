#include "data/block_pass.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zt {
namespace {

// A pass over numbered records: the reading ends with `end_status` after
// `count` records; what happened is logged in order ("r5" read 5, "h5"
// handled 5, "a0-63" asked for 0 to 63).
struct NumberedPass {
  explicit NumberedPass(int count, int16_t end_status = kStatusEndOfFile) : count(count), end_status(end_status) {
    entry.rec_buf = buffer;
    entry.buf_size = sizeof buffer;
    entry.rec_len = sizeof buffer;
  }
  static int number_in(const uint8_t* rec) {
    int n = 0;
    std::memcpy(&n, rec, sizeof n);
    return n;
  }
  BlockPass pass(bool one_by_one, int stop_at = -1) {
    BlockPass p;
    p.entry = &entry;
    p.rec_len = sizeof buffer;
    p.one_by_one = one_by_one;
    p.next = [this] {
      if (read == count) {
        btrv_errno = end_status;
        return false;
      }
      std::memset(buffer, 0xEE, sizeof buffer);
      std::memcpy(buffer, &read, sizeof read);
      entry.rec_len = static_cast<uint16_t>(8 + read % 5);
      btrv_errno = kStatusOk;
      log.push_back("r" + std::to_string(read++));
      return true;
    };
    p.hint = [this](const RecordBlock& block) {
      log.push_back("a" + std::to_string(number_in(block.record(0))) + "-" +
                    std::to_string(number_in(block.record(block.count() - 1))));
      btrv_errno = kStatusKeyNotFound;  // a hint's own status goes nowhere
    };
    p.handle = [this, stop_at] {
      const int n = number_in(buffer);
      EXPECT_EQ(btrv_errno, kStatusOk) << n;
      EXPECT_EQ(entry.rec_len, 8 + n % 5) << n;
      EXPECT_EQ(buffer[sizeof buffer - 1], 0xEE) << n;
      log.push_back("h" + std::to_string(n));
      return n == stop_at ? 7 : kPassGoesOn;
    };
    return p;
  }
  std::vector<std::string> handled() const {
    std::vector<std::string> out;
    for (const std::string& e : log)
      if (e[0] == 'h') out.push_back(e);
    return out;
  }
  size_t at(const std::string& event) const {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i] == event) return i;
    return log.size();
  }

  int count;
  int16_t end_status;
  int read = 0;
  uint8_t buffer[16] = {};
  FileEntry entry{};
  std::vector<std::string> log;
};

// 150 records: each handled once, in order, as its read left the buffer;
// each block asked for as a whole, the first handled before the second is
// read, the third read and asked for before the second is handled; the end
// of the reading met after the last record, with its status.
TEST(BlockPass, HandsOutEveryRecordInOrderOneBlockAhead) {
  NumberedPass p(150);
  EXPECT_EQ(run_block_pass(p.pass(false)), kPassReadingEnded);
  EXPECT_EQ(btrv_errno, kStatusEndOfFile);
  const std::vector<std::string> handled = p.handled();
  ASSERT_EQ(handled.size(), 150u);
  for (int i = 0; i < 150; ++i) EXPECT_EQ(handled[static_cast<size_t>(i)], "h" + std::to_string(i));
  EXPECT_LT(p.at("a0-63"), p.at("h0"));
  EXPECT_LT(p.at("h63"), p.at("r64"));
  EXPECT_LT(p.at("a64-127"), p.at("r128"));
  EXPECT_LT(p.at("a128-149"), p.at("h64"));
  EXPECT_EQ(p.read, 150);
}

// A handling that ends the pass ends it at once with its answer, whatever
// was read ahead; a reading that fails at once hands out nothing.
TEST(BlockPass, EndsWhereTheHandlingOrTheReadingEndsIt) {
  NumberedPass stopped(500);
  EXPECT_EQ(run_block_pass(stopped.pass(false, 70)), 7);
  EXPECT_EQ(stopped.handled().back(), "h70");
  EXPECT_EQ(stopped.read, 192);  // the second block and the one after it

  NumberedPass failed(0, kStatusIoError);
  EXPECT_EQ(run_block_pass(failed.pass(false)), kPassReadingEnded);
  EXPECT_EQ(btrv_errno, kStatusIoError);
  EXPECT_TRUE(failed.handled().empty());
}

// One by one: each record handled before the next is read, nothing asked
// for.
TEST(BlockPass, OneByOneAlternatesReadsAndHandling) {
  NumberedPass p(3, kStatusIoError);
  EXPECT_EQ(run_block_pass(p.pass(true)), kPassReadingEnded);
  EXPECT_EQ(btrv_errno, kStatusIoError);
  EXPECT_EQ(p.log, (std::vector<std::string>{"r0", "h0", "r1", "h1", "r2", "h2"}));
}

}  // namespace
}  // namespace zt
