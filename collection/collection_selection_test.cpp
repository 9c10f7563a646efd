#include "collection/collection_selection.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zt {
namespace {

struct MatchCase {
  const char* typed;
  const char director[3];
  bool matches;
};

TEST(CollectionSelection, CounselorInitialsMatchRule) {
  const MatchCase cases[] = {
      {"ABC", {'A', 'B', 'C'}, true},
      {"ABC", {'a', 'b', 'c'}, true},    // letter case ignored
      {"abc", {'A', 'B', 'C'}, true},
      {"ABD", {'A', 'B', 'C'}, false},
      {"AB", {'A', 'B', '\0'}, true},    // typed text ends where the director does
      {"AB", {'A', 'B', ' '}, false},    // "AB" is not "AB "
      {"AB", {'A', 'B', 'C'}, false},
      {"A", {'A', '\0', 'X'}, true},     // bytes after the zero are not compared
  };
  for (const MatchCase& c : cases)
    EXPECT_EQ(counselor_matches(c.typed, reinterpret_cast<const uint8_t*>(c.director)), c.matches)
        << c.typed << " vs " << std::string(c.director, 3);
}

TEST(CollectionSelection, FiltersByCounselorAndLocation) {
  const uint8_t abc[3] = {'A', 'B', 'C'};
  const uint8_t xyz[3] = {'X', 'Y', 'Z'};
  CollectionSelection all;
  EXPECT_TRUE(case_selected(all, abc, 1));
  EXPECT_TRUE(case_selected(all, xyz, 7));

  CollectionSelection one;
  std::strcpy(one.counselor, "ABC");
  one.location = 2;
  EXPECT_TRUE(case_selected(one, abc, 2));
  EXPECT_FALSE(case_selected(one, abc, 1));
  EXPECT_FALSE(case_selected(one, xyz, 2));

  CollectionSelection blank;  // blanks typed count as all counselors
  std::strcpy(blank.counselor, "  ");
  EXPECT_TRUE(case_selected(blank, xyz, 3));
}

}  // namespace
}  // namespace zt
