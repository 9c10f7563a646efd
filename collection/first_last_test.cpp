#include "collection/first_last.h"

#include <gtest/gtest.h>

#include <string>

namespace zt {
namespace {

struct NameCase {
  const char* stored;
  int n;
  const char* printed;
};

TEST(FirstLast, RearrangesStoredPayorNames) {
  const NameCase cases[] = {
      {"SMITH, JOHN", 30, "JOHN SMITH"},
      {"SMITH, JOHN                   ", 30, "JOHN SMITH"},  // blank padded
      {"SMITH,JOHN", 30, "OHN SMITH"},                       // no blank: first letter lost
      {"JOHN SMITH", 30, "JOHN SMITH"},                      // no comma: unchanged
      {"SMITH, JOHN/MARY JONES", 30, "JOHN SMITH"},          // slash and after dropped
      {"SMITH/JONES, MARY", 30, "SMITH"},                    // slash before the comma
      {"SMITH,", 30, " SMITH"},                              // nothing after the comma
      {"SMITH, ", 30, " SMITH"},
      {"SMITH, J", 30, "J SMITH"},
      {"", 30, ""},
      {"SMITH, JOHN", 8, "J SMITH"},                         // only n characters taken
      {"SMITH, JOHN", 0, ""},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(first_last(c.stored, c.n), c.printed) << '"' << c.stored << "\" n=" << c.n;
}

TEST(FirstLast, TakesAtMost35CharactersAndStopsAtZeroByte) {
  std::string long_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789XYZ";  // 39, no comma
  EXPECT_EQ(first_last(long_name, 50), long_name.substr(0, 35));
  std::string with_nul("JONES, ANN\0, XYZ", 16);
  EXPECT_EQ(first_last(with_nul, 30), "ANN JONES");
}

}  // namespace
}  // namespace zt
