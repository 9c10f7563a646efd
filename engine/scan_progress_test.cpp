/*
 * Checks the key order and the guard's verdicts on key images built byte by byte. The first test
 * compares pairs of keys in both directions; the second takes a fresh guard for each case through
 * a plain read, a repositioning, the read that is judged and one more plain read.
 */
#include "engine/scan_progress.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "data/layout.h"

namespace zt {
namespace {

// A key 6 image: location, group, record type, date (day, month, year).
std::string key6(int location, const char* group, int day, int month, int year) {
  // Bytes not set below stay zero, including the rest of a short group name.
  std::string k(case_header::kKey6Length, '\0');
  auto* p = reinterpret_cast<uint8_t*>(k.data());
  set_i16(p, I16Field{0}, static_cast<int16_t>(location));
  std::memcpy(p + 2, group, std::strlen(group));
  p[18] = 'P';
  p[19] = static_cast<uint8_t>(day);
  p[20] = static_cast<uint8_t>(month);
  // The year is stored low byte first: 1996 is 0x07CC, so CC comes before 07.
  p[21] = static_cast<uint8_t>(year & 0xFF);
  p[22] = static_cast<uint8_t>(year >> 8);
  return k;
}

int compare(const std::string& a, const std::string& b) {
  return compare_case_keys(reinterpret_cast<const uint8_t*>(a.data()), reinterpret_cast<const uint8_t*>(b.data()),
                           case_header::kKey6Length, case_header::kKey6DateOffset);
}

// The record manager's order: signed location, group bytes, then the date
// by year, month and day, whatever the stored bytes compare as.
TEST(ScanProgress, ComparesKeysInTheRecordManagersOrder) {
  struct Case { std::string a, b; int sign; };
  const Case cases[] = {
      {key6(-1, "A", 1, 1, 1996), key6(1, "A", 1, 1, 1996), -1},
      {key6(1, "A", 31, 1, 1996), key6(1, "A", 1, 2, 1996), -1},    // month before day
      {key6(1, "A", 1, 1, 1997), key6(1, "A", 31, 12, 1996), 1},    // year before month
      {key6(1, "A", 1, 1, 0x0100), key6(1, "A", 1, 1, 0x00FF), 1},  // year high byte first
      {key6(1, "A", 255, 255, 0xFFFF), key6(1, "A", 31, 12, 0xFFFF), 1},
      {key6(1, "B", 1, 1, 1990), key6(1, "A", 1, 1, 1999), 1},
      {key6(2, "A", 5, 5, 1995), key6(2, "A", 5, 5, 1995), 0},
  };
  for (const Case& c : cases) {
    const int got = compare(c.a, c.b);
    // Only the sign of the result is defined, since memcmp may return any positive or negative
    // number; this reduces it to -1, 0 or 1.
    EXPECT_EQ((got > 0) - (got < 0), c.sign);
    EXPECT_EQ((compare(c.b, c.a) > 0) - (compare(c.b, c.a) < 0), -c.sign);
  }
}

TEST(ScanProgress, JudgesWhereARepositioningLanded) {
  std::string header_a(case_header::kLength, 'a'), header_b(case_header::kLength, 'b');
  auto rec = [](const std::string& h) { return reinterpret_cast<const uint8_t*>(h.data()); };
  auto key = [](const std::string& k) { return reinterpret_cast<const uint8_t*>(k.data()); };
  // The highest date the fields can hold, so the later key in the table has to come from the next
  // group, H.
  const std::string from = key6(1, "G", 255, 255, 0xFFFF);
  struct Case { const char* what; std::string landed; bool same_record; ScanStep step; };
  const Case cases[] = {
      {"later key", key6(1, "H", 1, 1, 1996), false, ScanStep::kForward},
      {"the record it started from", from, true, ScanStep::kSameRecord},
      {"an earlier record of the same key", from, false, ScanStep::kPassed},
      {"an earlier key", key6(1, "G", 1, 1, 0xFFFF), false, ScanStep::kPassed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanProgress progress(case_header::kKey6Length, case_header::kKey6DateOffset);
    // No repositioning has been announced yet, so the read is forward whatever its key.
    EXPECT_EQ(progress.read(key(from), rec(header_a)), ScanStep::kForward);
    progress.repositioning_from(key(from), rec(header_a));
    // header_b stands for another record: with an equal key, only the identity in the header
    // separates kSameRecord from kPassed.
    EXPECT_EQ(progress.read(key(c.landed), rec(c.same_record ? header_a : header_b)), c.step);
    // Reading on (Get Next) is never judged.
    EXPECT_EQ(progress.read(key(key6(0, "", 0, 0, 0)), rec(header_b)), ScanStep::kForward);
  }
}

}  // namespace
}  // namespace zt
