/*
 * Loads small definition files written to a temporary directory and checks three results: the
 * return value, the messages on the recorded screens and the lists held by the run. The loaders
 * append to the lists of the current run without emptying them, so a case that must start from
 * empty lists constructs its own ReportRun before loading. The scripted console has to be started
 * before a load that reports an error, because each message waits for a key. The key script
 * therefore holds one key for each message expected.
 */
#include "engine/definitions.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_testutil.h"
#include "engine/profile.h"
#include "engine/report_run.h"
#include "tests/support/program_profiles.h"

namespace zt {
namespace {

using test::ScriptedConsole;
using test::TempDir;

// Column lists fed by the account, without the end mark.
std::vector<int> lists_of(int account) {
  AccountColumns m = map_account(account);
  std::vector<int> out;
  // map_account fills the whole array with -1 before storing numbers, and column numbers start at
  // 0, so the first negative entry ends the list.
  for (int16_t c : m.list) {
    if (c < 0) break;
    out.push_back(c);
  }
  return out;
}

// Each test is a pnsales run of its own; a case that needs a fresh start
// opens a run inside it.
class DefinitionsTest : public ::testing::Test {
 protected:
  // Constructed before the test body, so definitions() has a run to refer to even where the test
  // opens none of its own.
  ReportRun run_{pnsales_profile()};
  TempDir dir;
};

struct LoadCase {
  const char* name;
  // A std::string rather than a C string, so that a case can contain zero bytes.
  std::string content;
  // The count passed to load_columns; the histogram cases leave it 0 because load_histograms reads
  // to the end of the file.
  int lines;
  int result;
  // A printf format whose %s receives the path, which is known only once the temporary file
  // exists.
  const char* message;  // shown on row 22, or nullptr for none
};

TEST_F(DefinitionsTest, ColumnFileFormatsAndMessages) {
  // The reader stops after 99 characters without looking for the line feed, so a line of 99 counts
  // as too long. With 98 characters one more read is left, and it finds the line feed.
  std::string long_line(99, '1');
  std::string fits(98, '1');
  // A final line without a line feed gets the same "too long" message, since the reader only knows
  // that no line feed ended it. Comments are skipped before counting, so the reported number is
  // that of the definition line. In the binary case the first line is cut at its zero byte and
  // becomes account 12; the second gives accounts 0 and 7.
  const LoadCase cases[] = {
      {"complete", "4000-4099+4150\n;comment\n3000\n", 2, 0, nullptr},
      {"empty lines and items", "\n++4000+\n", 2, 0, nullptr},
      {"extra malformed line never read", "1\n2\n" + long_line, 2, 0, nullptr},
      {"crlf line ends", "1\r\n2\r\n", 2, 0, nullptr},
      {"98 characters fit", fits + "\n1\n", 2, 0, nullptr},
      {"not enough lines", "1\n;c\n", 2, 1, "Invalid %s format: not enough lines."},
      {"99 characters are too long", "1\n" + long_line + "\n", 2, 1,
       "Invalid %s format: line 2 too long."},
      {"comment does not count in the line number", ";c\n1\n;c\n" + long_line + "\n", 3, 1,
       "Invalid %s format: line 2 too long."},
      {"last line without line feed", "1\n2", 2, 1, "Invalid %s format: line 2 too long."},
      {"500 characters of junk", std::string(500, '\x01') + "\n", 1, 1,
       "Invalid %s format: line 1 too long."},
      {"binary with zero bytes", std::string("12\0" "99-\xff\n", 8) + "\x80\x90+7\n", 2, 0,
       nullptr},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReportRun run(pnsales_profile());
    std::string path = dir.write("T.DAT", c.content);
    ScriptedConsole console("x");
    EXPECT_EQ(load_columns(c.lines, path.c_str()), c.result);
    if (c.message) {
      char expected[300];
      std::snprintf(expected, sizeof expected, c.message, path.c_str());
      EXPECT_TRUE(console.saw(expected)) << expected;
    } else {
      // A message would leave its key prompt on a recorded screen, so the missing prompt shows
      // that nothing was reported.
      EXPECT_FALSE(console.saw("Press any key"));
    }
  }
}

TEST_F(DefinitionsTest, MissingFileShowsTheSystemError) {
  // Two keys, one for the message of each loader.
  ScriptedConsole console("xx");
  std::string path = dir.file("NONE.DAT");
  EXPECT_EQ(load_columns(11, path.c_str()), 1);
  // 2 is ENOENT; the words that follow the number are left out of the comparison.
  EXPECT_TRUE(console.saw("Can't open " + path + ", error 2"));
  EXPECT_EQ(load_histograms(path.c_str()), 1);
}

TEST_F(DefinitionsTest, ItemsFeedTheirColumns) {
  // The comment takes no number but the empty line does, so the four definition lines are 0 to 3
  // and " 4150 +x" feeds column 3. Blanks around 4150 do not matter: leading ones are skipped and
  // a trailing one ends the number.
  std::string path = dir.write("T.DAT",
                               "4000-4099+4150\n"
                               ";comment lines do not shift the columns\n"
                               "4000-4099+4050\n"
                               "\n"
                               " 4150 +x\n");
  ScriptedConsole console("");
  ASSERT_EQ(load_columns(4, path.c_str()), 0);
  EXPECT_EQ(lists_of(4000), (std::vector<int>{0, 1}));
  EXPECT_EQ(lists_of(4050), (std::vector<int>{0, 1, 1}));  // twice: two items of line 1
  EXPECT_EQ(lists_of(4099), (std::vector<int>{0, 1}));
  EXPECT_EQ(lists_of(4100), (std::vector<int>{}));
  EXPECT_EQ(lists_of(4150), (std::vector<int>{0, 3}));
  EXPECT_EQ(lists_of(0), (std::vector<int>{3}));  // "x" has no digits: account 0
}

TEST_F(DefinitionsTest, MapAccountStopsAtTheRoomOfTheColumns) {
  // Thirteen items of one account against pnsales' 11 columns.
  std::string line;
  // The "+" at the end leaves an empty item, which is skipped, so the line gives exactly thirteen
  // nodes. Its 65 characters stay within the line limit.
  for (int i = 0; i < 13; ++i) line += "4000+";
  std::string content = line + "\n";
  // Ten empty lines bring the file to the eleven that load_columns is asked for; without them it
  // would fail with "not enough lines".
  for (int i = 1; i < 11; ++i) content += "\n";
  std::string path = dir.write("T.DAT", content);
  ScriptedConsole console("");
  ASSERT_EQ(load_columns(11, path.c_str()), 0);
  AccountColumns m = map_account(4000);
  EXPECT_TRUE(m.truncated);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(m.list[i], 0);
  // Entries 0 to 10 take the first eleven matches, the twelfth sets truncated, and the entry after
  // the room still holds the end mark.
  EXPECT_EQ(m.list[11], -1);
  EXPECT_FALSE(map_account(4001).truncated);
}

TEST_F(DefinitionsTest, ColumnAllocationFailures) {
  std::string path = dir.write("T.DAT", "1+2\n3+4\n");
  {
    ReportRun run(pnsales_profile());
    // With no room at all the list stays empty, so both lines report the failure of the first
    // node, col_head.
    run.definitions.column_capacity = 0;
    ScriptedConsole console("xx");  // one message per line: reading goes on
    EXPECT_EQ(load_columns(2, path.c_str()), 1);
    EXPECT_TRUE(console.saw("error allocating space for col_head"));
  }
  {
    ReportRun run(pnsales_profile());
    run.definitions.column_capacity = 3;
    ScriptedConsole console("x");
    EXPECT_EQ(load_columns(2, path.c_str()), 1);
    EXPECT_TRUE(console.saw("error allocating space for col[1]."));
  }
}

TEST_F(DefinitionsTest, HistogramRangesNumbersAndLabels) {
  // The first three lines share a range and so histogram 0; only the line that introduces a range
  // may set a label. The range 1000-1999 is new and gets the next number, 1, with its label cut to
  // 20 characters.
  std::string path = dir.write("T.HST",
                               ";buckets\n"
                               "0,3000-3999/Merchandise\n"
                               "1000,3000-3999/ignored\n"
                               "2500.5,3000-3999\n"
                               "500,1000-1999/Services and a label too long to keep\n");
  ScriptedConsole console("");
  ASSERT_EQ(load_histograms(path.c_str()), 0);
  struct Want {
    double bound;
    int low, high, histogram;
    const char* label;
  };
  const Want want[] = {{0, 3000, 3999, 0, "Merchandise"},
                       {1000, 3000, 3999, 0, ""},
                       {2500.5, 3000, 3999, 0, ""},
                       {500, 1000, 1999, 1, "Services and a label"}};
  const std::vector<HistNode>& nodes = definitions().histograms;
  ASSERT_EQ(nodes.size(), std::size(want));
  for (size_t i = 0; i < nodes.size(); ++i) {
    const HistNode* n = &nodes[i];
    const Want& w = want[i];
    EXPECT_EQ(n->bound, w.bound);
    EXPECT_EQ(n->low, w.low);
    EXPECT_EQ(n->high, w.high);
    EXPECT_EQ(n->histogram, w.histogram);
    EXPECT_STREQ(n->label, w.label);
    EXPECT_EQ(n->count, 0);
  }
}

TEST_F(DefinitionsTest, HistogramFileMessages) {
  // The hyphen is searched for after the comma, so the minus sign of a bound such as -5 does not
  // stand in for it. An empty file succeeds, as no number of lines is required.
  const LoadCase cases[] = {
      {"missing hyphen", "0,1-2\n1000,3000\n", 0, 1, "Invalid %s format: missing hyphen."},
      {"hyphen only before the comma", "-5,3000\n", 0, 1, "Invalid %s format: missing hyphen."},
      {"missing comma", "1000 3000-3999\n", 0, 1, "Invalid %s format: missing comma."},
      {"too long", ";c\n0,1-2\n" + std::string(120, '9') + "\n", 0, 1,
       "Invalid %s format: line 2 too long."},
      {"empty file", "", 0, 0, nullptr},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReportRun run(pnsales_profile());
    std::string path = dir.write("T.HST", c.content);
    ScriptedConsole console("x");
    EXPECT_EQ(load_histograms(path.c_str()), c.result);
    if (c.message) {
      char expected[300];
      std::snprintf(expected, sizeof expected, c.message, path.c_str());
      EXPECT_TRUE(console.saw(expected)) << expected;
    }
  }
}

TEST_F(DefinitionsTest, HistogramAllocationFailures) {
  std::string path = dir.write("T.HST", "0,1-2\n5,1-2\n");
  {
    ReportRun run(pnsales_profile());
    run.definitions.histogram_capacity = 0;
    // One key is enough: unlike the column loader, this one stops at the first failed allocation.
    ScriptedConsole console("x");
    EXPECT_EQ(load_histograms(path.c_str()), 1);
    EXPECT_TRUE(console.saw("error allocating space for hist_head"));
  }
  {
    ReportRun run(pnsales_profile());
    // The first line fills the list, so the second fails with one line counted, which gives
    // hist[1].
    run.definitions.histogram_capacity = 1;
    ScriptedConsole console("x");
    EXPECT_EQ(load_histograms(path.c_str()), 1);
    EXPECT_TRUE(console.saw("error allocating space for hist[1]."));
  }
}

}  // namespace
}  // namespace zt
