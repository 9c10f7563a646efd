/*
 * Compares the wording helpers with literal texts, first for record manager statuses, then for
 * system error numbers.
 */
#include "util/status_words.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/recmgr/btrv.h"

namespace zt {
namespace {

TEST(StatusWords, EveryStatusOfTheRecordManagerHasItsWords) {
  const struct {
    int status;
    const char* words;
  } cases[] = {
      {kStatusOk, "success"},
      {kStatusIoError, "I/O error"},
      {kStatusKeyNotFound, "key not found"},
      {kStatusEndOfFile, "end of file"},
      {kStatusFileNotFound, "file not found"},
      {kStatusCreateIoError, "cannot create the file"},
      {kStatusNotRecordManagerFile, "not a record manager file"},
      {kStatusAccessDenied, "access denied"},
      {kStatusFileInUse, "file in use"},
      {7, "unknown status"},
      {-1, "unknown status"},
  };
  // Streaming the status names the failing row, as the compared words alone would not show the
  // number.
  for (const auto& c : cases) EXPECT_STREQ(status_meaning(c.status), c.words) << c.status;
  // Statuses the record manager gives never fall through to the default.
  for (int s : {1, 3, 5, 6, 8, 11, 20, 22, 26, 27, 28, 29, 43, 59, 84})
    EXPECT_STRNE(status_meaning(s), "unknown status") << s;
  // Bare numbers also pin the constants: 12 must be kStatusFileNotFound and 85 kStatusFileInUse.
  EXPECT_EQ(status_with_words(12), "12 (file not found)");
  EXPECT_EQ(status_in_words(85), " (file in use)");
}

TEST(StatusWords, SystemErrorNumbers) {
  // The expected words come from strerror, so they hold for a C library and locale that phrase
  // these errors this way, as glibc does in English.
  EXPECT_EQ(errno_with_words(ENOENT), "2 (No such file or directory)");
  EXPECT_EQ(errno_with_words(EACCES), "13 (Permission denied)");
  // A read that ended before the data is no system error.
  EXPECT_EQ(read_errno_with_words(0), "0 (the file is too short)");
  EXPECT_EQ(read_errno_with_words(EIO), "5 (Input/output error)");
}

}  // namespace
}  // namespace zt
