/*
 * Feeds short hand-written streams to the interpreter and checks what ends up on the paper.
 * read_stream runs a whole stream through a PrinterStream, ends it and returns the pages that a
 * collecting sink received. The tests then compare the plain text of those pages, or look at
 * single characters through cell for position, width and style. Two tests are tables of cases,
 * whose names appear in the failure messages.
 */
#include "print/render/printer_stream.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zt {
namespace {

using namespace std::string_literals;

// Each page is copied, because PrinterStream clears and refills the same Page after the call. text
// puts a form feed after every page, so a missing, extra or empty page shows up in a comparison.
struct Pages : PageSink {
  std::vector<Page> pages;
  void page(const Page& p) override { pages.push_back(p); }
  std::string text() const {
    std::string all;
    for (const Page& p : pages) all += p.text() + "\f";
    return all;
  }
};

// The pages of a whole stream, fed in one piece or byte by byte.
Pages read_stream(const std::string& stream, bool bytewise = false) {
  Pages pages;
  PrinterStream in(pages);
  if (bytewise) {
    for (char c : stream) in.feed(std::string_view(&c, 1));
  } else {
    in.feed(stream);
  }
  // Without this a last page that has no form feed would not reach the sink.
  in.finish();
  return pages;
}

// An index outside the page gives a default cell, so a missing character fails the expectation
// instead of reading past a vector. Otherwise the result points into p, which must outlive it.
const PrintedChar& cell(const Pages& p, size_t page, size_t line, size_t column) {
  static const PrintedChar none;
  if (page >= p.pages.size() || line >= p.pages[page].lines.size() ||
      column >= p.pages[page].lines[line].cells.size()) {
    return none;
  }
  return p.pages[page].lines[line].cells[column];
}

// What a person reads off the paper, for streams of control codes and
// escape sequences of both printer languages.
TEST(PrinterStream, TextAsReadOffThePaper) {
  // The literals are split after codes such as "\x1B" when a hex digit follows, since "\x1BE"
  // would be read as one longer escape. Streams with NUL bytes need the s suffix, or the string
  // would end at the first NUL.
  struct Case {
    const char* name;
    std::string stream;
    std::string text;
  } cases[] = {
      {"CR LF FF BS HT", "abc\rX\n\tc\bd\fnext", "Xbc\n        d\n\fnext\n\f"},
      {"line feed keeps the column", "ab\ncd\r\ne", "ab\n  cd\ne\n\f"},
      {"blank lines and trailing blanks", "\r\n\n   x   \n\f", "\n\n   x\n\f"},
      {"code page 437", "\xC4\xC4\xB3 \x9C" "5 \xE1", "\u2500\u2500\u2502 \u00A35 \u00DF\n\f"},
      {"NUL and other control codes", "a\0b\x07\x18" "c\x7F" "d"s, "abcd\n\f"},
      {"blanks never erase", "abcdef\r  _  _", "abcdef\n\f"},
      {"a later character replaces", "x\by", "y\n\f"},
      {"ESC/P settings print nothing",
       "\x1B@\x0F\x1BM\x1BP\x1Bg\x12\x1B" "E\x1B" "F\x1BG\x1BH\x1B-1\x1B-0\x1BW\x01\x1BW\x00\x1B!\x08"
       "\x1B" "0\x1B" "2\x1B" "3\x24\x1B" "A\x0C\x1B" "C\x42\x1B" "C\x00\x0B\x1Bl\x00text"s,
       "text\n\f"},
      {"ESC/P data blocks skipped",
       "a\x1BK\x03\x00xyzb\x1B*\x01\x02\x00qqc\x1B*\x27\x01\x00rrrd\x1B" "D\x08\x10\x00" "e\x1B(Z\x02\x00zzf"s, "abcdef\n\f"},
      {"PCL settings print nothing",
       "\x1B" "E\x1B&l1O\x1B(s16.66H\x1B(s3B\x1B(s0B\x1B&l8D\x1B&l6D\x1B&k2S\x1B&d0D\x1B&d@\x1B(10U\x1B&l2a66p1E"
       "text",
       "text\n\f"},
      {"PCL data blocks skipped", "a\x1B*b5Wxxxxxb\x1B(s3WQQQc\x1B&p4XABCDd\x1B*r0F\x1B" "9e", "abcde\n\f"},
      {"unknown ESC/P sequences skipped", "\x1B@A\x1By\x1B\x7F" "B\x1B\x01" "C", "ABC\n\f"},
      {"unknown PCL sequences skipped",
       "\x1B" "EA\x1B&f1S\x1B*p100x200Y" "B\x1B%-12345X" "C\x1B" "ZD", "ABCD\n\f"},
      {"PCL line termination", "\x1B" "E\x1B&k2Ga\nb\x1B&k1G\rc", "a\nb\nc\n\f"},
      {"PCL values of absurd size", "\x1B&l99999999999999O\x1B&a99999999999999999999C\x1B&k-99999999999G\ra", "a\n\f"},
      {"PCL left margin", "\x1B" "E\x1B&a4L\rabc\r\nd", "    abc\n    d\n\f"},
      {"ESC/P left margin and absolute position", "\x1B@\x1Bl\x02\rab\r\nc\x1B$\x3C\x00x"s,
       "  ab\n  c         x\n\f"},
  };
  // In the first case X replaces a after the CR, the LF keeps column 1, the tab goes on to column
  // 8, and d replaces c after the backspace.
  for (const Case& c : cases) {
    EXPECT_EQ(read_stream(c.stream).text(), c.text) << c.name;
    // Fed this way, each sequence and data block is cut at every possible place, which tests the
    // state kept between calls of feed.
    EXPECT_EQ(read_stream(c.stream, true).text(), c.text) << c.name << " (byte by byte)";
  }
}

TEST(PrinterStream, PitchesAndLineSpacingPlaceTheCharacters) {
  // cpi and lpi are the values expected to result, worked out from the stream: ESC 3 with 24 gives
  // 24/216 inch, or 9 lines per inch, and PCL's 6C gives 6/48 inch, or 8.
  struct Case {
    const char* name;
    std::string stream;
    double cpi;
    double lpi;
  } cases[] = {
      {"default", "ab\r\nab", 10, 6},
      {"ESC/P condensed", "\x1B@\x0F" "ab\r\nab", 120.0 / 7, 6},
      {"ESC/P elite condensed", "\x1BM\x0F" "ab\r\nab", 20, 6},
      {"ESC/P 15 cpi, 1/8 inch", "\x1Bg\x1B" "0ab\r\nab", 15, 8},
      {"ESC/P n/216 inch", "\x1B" "3\x18" "ab\r\nab", 10, 9},
      {"ESC/P double width", "\x1BW1ab\r\nab", 5, 6},
      {"condensed cancelled", "\x0F\x12" "ab\r\nab", 10, 6},
      {"PCL pitch and lines per inch", "\x1B" "E\x1B(s16.66H\x1B&l8D" "ab\r\nab", 16.66, 8},
      {"PCL pitch mode and motion index", "\x1B" "E\x1B&k4S\x1B&l6C" "ab\r\nab", 12, 8},
      {"SI is not condensed on a laser printer", "\x1B" "E\x1B&l0O\x0F" "ab\r\nab", 10, 6},
  };
  for (const Case& c : cases) {
    Pages p = read_stream(c.stream);
    ASSERT_EQ(p.pages.size(), 1u) << c.name;
    // Taken from the second line, which also shows that the pitch outlasts a CR and LF.
    const PrintedChar& second = cell(p, 0, 1, 1);
    EXPECT_EQ(second.ch, U'b') << c.name;
    EXPECT_NEAR(second.width, 1 / c.cpi, 1e-3) << c.name;
    EXPECT_NEAR(cell(p, 0, 0, 1).x, 1 / c.cpi, 1e-3) << c.name;
    EXPECT_NEAR(p.pages[0].lines[1].y, 1 / c.lpi, 1e-3) << c.name;
  }
}

// ESC E is bold to a dot-matrix printer, a reset (and a page out) to a
// laser printer.
TEST(PrinterStream, BoldUnderlineAndTheTwoMeaningsOfEscE) {
  // ESC @ comes first to settle the language, so that the ESC E after it means bold. At the end
  // two blanks and two backspaces bring the head back to column 0, and neither blank erases
  // anything.
  Pages escp = read_stream("\x1B@a\x1B" "Eb\x1B" "Fc\x1B-1d\x1B-0e\r  \b\b_");
  EXPECT_FALSE(cell(escp, 0, 0, 0).bold);
  EXPECT_TRUE(cell(escp, 0, 0, 1).bold);
  EXPECT_FALSE(cell(escp, 0, 0, 2).bold);
  EXPECT_TRUE(cell(escp, 0, 0, 3).underline);
  EXPECT_FALSE(cell(escp, 0, 0, 4).underline);
  EXPECT_TRUE(cell(escp, 0, 0, 0).underline);  // struck over with "_"

  // Three ways of striking a cell twice: A over A, an underscore over B, and C over an underscore.
  // They land in columns 0, 2 and 4.
  Pages struck = read_stream("A\bA B\b_ _\bC");
  EXPECT_EQ(struck.text(), "A B C\n\f");
  EXPECT_TRUE(cell(struck, 0, 0, 0).bold);
  EXPECT_TRUE(cell(struck, 0, 0, 2).underline);
  EXPECT_TRUE(cell(struck, 0, 0, 4).underline);

  // The first ESC E finds nothing printed and puts out no page. The second puts out the page
  // holding "onex" and clears landscape and bold before "two".
  Pages pcl = read_stream("\x1B" "E\x1B&l1Oone\x1B(s3Bx\x1B" "Etwo");
  ASSERT_EQ(pcl.pages.size(), 2u);
  EXPECT_TRUE(pcl.pages[0].landscape);
  EXPECT_TRUE(cell(pcl, 0, 0, 3).bold);
  EXPECT_FALSE(pcl.pages[1].landscape);
  EXPECT_FALSE(cell(pcl, 1, 0, 0).bold);
}

TEST(PrinterStream, PagesEndAtFormFeedsAndAtTheEndOfTheForm) {
  // 100 lines without a form feed: 66 on the first 11-inch form.
  std::string long_page;
  // The CR before each number is needed because a line feed alone keeps the column.
  for (int i = 0; i < 100; ++i) long_page.append("\r").append(std::to_string(i)).append("\n");
  Pages p = read_stream(long_page);
  ASSERT_EQ(p.pages.size(), 2u);
  EXPECT_EQ(p.pages[0].lines.size(), 66u);
  EXPECT_EQ(p.pages[1].lines[0].cells[0].ch, U'6');  // line 66 tops the next form
  EXPECT_EQ(p.pages[1].lines[0].cells[1].ch, U'6');

  // A form of 10 lines set with ESC C; an empty page between form feeds
  // is a page; control codes after the last form feed are none.
  std::string short_forms = "\x1B" "C\x0A";
  // Ten lines fill the first form and two go on the second. The first form feed ends that one, the
  // second makes the empty page, and the codes after it print nothing, so finish adds no fourth
  // page.
  for (int i = 0; i < 12; ++i) short_forms += "x\r\n";
  short_forms += "\f\f\x1B@\x12";
  Pages q = read_stream(short_forms);
  ASSERT_EQ(q.pages.size(), 3u);
  EXPECT_EQ(q.pages[0].lines.size(), 10u);
  EXPECT_EQ(q.pages[1].text(), "x\nx\n");
  EXPECT_TRUE(q.pages[2].empty());
  EXPECT_NEAR(q.pages[0].form_length, 10.0 / 6, 1e-9);

  // Nothing past the widest carriage, nothing below the longest page.
  Pages wide = read_stream(std::string(PrinterStream::kMaxColumns + 50, 'w') + "\x1B" "3\x00"s +
                           std::string(PrinterStream::kMaxLinesPerPage + 10, '\n') + "\rend");
  // With a spacing of zero the height does not grow, so only the limit of 256 lines ends the first
  // page; "end" then falls on the second. The blank lines leave no entries, so the first page
  // holds a single line.
  ASSERT_EQ(wide.pages.size(), 2u);
  EXPECT_EQ(wide.pages[0].lines[0].cells.size(), static_cast<size_t>(PrinterStream::kMaxColumns));
  EXPECT_EQ(wide.pages[0].lines.size(), 1u);
}

}  // namespace
}  // namespace zt
