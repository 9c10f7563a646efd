#include "tests/support/csv_reader.h"

#include <gtest/gtest.h>

namespace zt::test {
namespace {

TEST(CsvReader, ReadsRfc4180AndRefusesEverythingElse) {
  CsvTable t;
  std::string error;
  ASSERT_TRUE(read_csv_strict("a,b,c\r\n\"x, \"\"y\"\"\",,\"two\r\nlines\"\r\n", &t, &error)) << error;
  EXPECT_EQ(t.header, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.rows[0], (std::vector<std::string>{"x, \"y\"", "", "two\r\nlines"}));
  EXPECT_EQ(t.column("c"), 2);
  EXPECT_EQ(t.column("d"), -1);

  const char* const refused[] = {
      "a,b\n1,2\n",           // LF alone ends no record
      "a,b\r\n1,2",           // the last record unterminated
      "a,b\r\n1\r\n",         // too few fields
      "a,b\r\n1,2,3\r\n",     // too many
      "a\r\nx\"y\r\n",        // a quote inside an unquoted field
      "a\r\n\"x\"y\r\n",      // text after the closing quote
      "a\r\n\"open\r\n",      // quote never closed
      "a\r\nx\ry\r\n",        // a bare CR
      "a\r\n\xFC\r\n",        // code page 437 byte, not UTF-8
      "",
  };
  for (const char* text : refused) EXPECT_FALSE(read_csv_strict(text, &t, &error)) << text;
}

TEST(CsvReader, CentsAndPaperLines) {
  long long c = 0;
  ASSERT_TRUE(csv_cents("-1234.05", &c));
  EXPECT_EQ(c, -123405);
  ASSERT_TRUE(csv_cents("", &c));
  EXPECT_EQ(c, 0);
  for (const char* bad : {"12", "12.5", "1.234", "1,234.00", "x.00", ".50"}) EXPECT_FALSE(csv_cents(bad, &c)) << bad;

  // Two texts on one line through CR and blanks; a blank does not erase.
  EXPECT_EQ(paper_lines("\x1b@\x0fTitle\r       page\n\r  Total\r       9.50  \fnext"),
            (std::vector<std::string>{"Title  page", "  Total9.50", "next"}));
}

}  // namespace
}  // namespace zt::test
