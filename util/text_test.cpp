/*
 * Pins the rounding and text helpers at their limits: the 32-bit range in round_to, the caps on
 * length, and the stack buffers of strprintf and fixed_text. strprintf is checked against literal
 * texts first and then serves as the reference for fixed_text.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zt {
namespace {

TEST(RoundTo, HalvesAwayFromZeroAtTheScale) {
  // 1.25 at 1 decimal becomes 12.5, then 13 after adding 0.5, and so 1.3. Decimals 0 and 7 both
  // fall back to cents, which is why 2.5 stays 2.5.
  const struct {
    double value;
    int decimals;
    double expected;
  } cases[] = {
      {1.25, 1, 1.3},     {-1.25, 1, -1.3},     {2.5, 0, 2.5},       {2.345, 2, 2.35},
      {-2.345, 2, -2.35}, {0.0005, 3, 0.001},   {1.0049, 2, 1.0},    {-0.004, 2, 0.0},
      {0.0, 2, 0.0},      {19.999, 2, 20.0},    {123.4567, 7, 123.46},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(round_to(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
}

TEST(RoundTo, AmountsBeyondA32BitCentCountStayRight) {
  // 30 million dollars in cents does not fit a 32-bit integer.
  EXPECT_DOUBLE_EQ(round_to(30000000.125, 2), 30000000.13);
  EXPECT_DOUBLE_EQ(round_to(-30000000.125, 2), -30000000.13);
  // The largest cent count that still goes through the 32-bit cast: 2147483647 plus 0.5 stays
  // below the bound of 2147483648.
  EXPECT_DOUBLE_EQ(round_to(21474836.47, 2), 21474836.47);
  EXPECT_TRUE(std::isnan(round_to(std::nan(""), 2)));
  EXPECT_EQ(round_to(std::numeric_limits<double>::infinity(), 2),
            std::numeric_limits<double>::infinity());
}

TEST(TextHelpers, RepeatCenterTrimBlank) {
  EXPECT_EQ(repeat_string(3, '-'), "---");
  EXPECT_EQ(repeat_string(0, '-'), "");
  EXPECT_EQ(repeat_string(-1, '-'), "");
  EXPECT_EQ(repeat_string(500, '=').size(), 179u);

  std::string t = "ABC   ";
  EXPECT_EQ(center_text(t, 10), "   ABC");
  EXPECT_EQ(t, "ABC");  // the caller's text loses its trailing blanks
  std::string longer = "ABCDEFGHIJ  ";
  EXPECT_EQ(center_text(longer, 4), "ABCDEFGHIJ");
  std::string blank = "   ";
  // The text shrinks to nothing first, so the padding is (4 - 0) / 2 = 2 blanks.
  EXPECT_EQ(center_text(blank, 4), "  ");

  EXPECT_EQ(trim_right("abc  "), "abc");
  EXPECT_EQ(trim_right("    "), "");
  EXPECT_EQ(trim_right(std::string(100, 'x')).size(), 79u);

  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank("  /  -  :"));
  EXPECT_FALSE(is_blank("  /  /0 "));

  EXPECT_EQ(strprintf("%s-%03d", "a", 7), "a-007");
  EXPECT_EQ(strprintf("%s", std::string(5000, 'y').c_str()).size(), 5000u);
  // Texts on either side of the length formatted on the stack.
  for (size_t n : {254u, 255u, 256u, 257u}) {
    // With the "7" the result is n characters long. 255 is the last length that fits the 256-byte
    // buffer beside its terminator; 256 needs the second formatting pass.
    const std::string text(n - 1, 'z');
    EXPECT_EQ(strprintf("%s%d", text.c_str(), 7), text + "7") << n;
  }
  EXPECT_EQ(strprintf("%s", ""), "");
}

// Amounts as printf writes them: the edge cases by name, then a sweep of
// cents, halves of a cent and odd doubles compared with printf itself.
TEST(FixedText, WritesWhatPrintfWrites) {
  // 0.125, 0.375 and 2.5 are exact in binary, so they are true ties and go to the even digit,
  // unlike in round_to. 1e300 overflows the 64-character buffer and takes the strprintf fallback;
  // its null text means the expected value is computed.
  const struct {
    double value;
    int width;
    int decimals;
    const char* text;
  } cases[] = {
      {1234.5, 9, 2, "  1234.50"},   {-0.0, 9, 2, "    -0.00"},  {0.125, 6, 2, "  0.12"},
      {0.375, 6, 2, "  0.38"},       {-1000.0, 9, 2, " -1000.00"}, {123456789.0, 9, 2, "123456789.00"},
      {5.0, 0, 2, "5.00"},           {2.5, 4, 0, "   2"},        {1e300, 9, 2, nullptr},
      {std::numeric_limits<double>::infinity(), 9, 2, "      inf"},
  };
  for (const auto& c : cases) {
    const std::string expected = c.text ? c.text : strprintf("%*.*f", c.width, c.decimals, c.value);
    EXPECT_EQ(fixed_text(c.value, c.width, c.decimals), expected) << c.value;
  }
  // A step of 7 shares no factor with 100, so the sweep still meets every cent ending.
  for (int cents = -200000; cents <= 200000; cents += 7) {
    for (double v : {cents / 100.0, cents / 100.0 + 0.005, cents * 1.000001 / 3.0}) {
      ASSERT_EQ(fixed_text(v, 9, 2), strprintf("%9.2f", v)) << v;
      // Width 1 is shorter than any of these results, so this covers the path without padding.
      ASSERT_EQ(fixed_text(v, 1, 3), strprintf("%1.3f", v)) << v;
    }
  }
}

}  // namespace
}  // namespace zt
