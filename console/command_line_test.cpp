/*
 * Checks how command-line options become the answers the dialogue would have got at the keyboard:
 * the keys to type and, for years and dates, the exact value. The parsing tests go through one
 * helper that fixes the clock, builds an argv and returns the parser's result; single answers are
 * then looked up by question. The usage test parses nothing and searches each program's usage line
 * for options it must or must not offer.
 */
#include "console/command_line.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/key_codes.h"
#include "util/dates.h"

namespace zt {
namespace {

// Parses the options of the program against a fixed clock.
bool parse(const char* program, std::vector<std::string> args, CommandLine* line, std::string* error,
           const char* clock = "1997-01-05 06:00") {
  // Set for this one call and removed after it, so that "last" counts from the given day and no
  // later test inherits the clock.
  setenv("ZTCLOCK", clock, 1);
  std::vector<char*> argv = {const_cast<char*>(program)};
  // The pointers lead into args, which is this function's own copy, so they stay valid until it
  // returns.
  for (std::string& a : args) argv.push_back(a.data());
  const bool ok = parse_command_line(*find_program(program), static_cast<int>(argv.size()), argv.data(), line, error);
  unsetenv("ZTCLOCK");
  return ok;
}

// The reference points into line, so it must not outlive it.
const Answer& answer(const CommandLine& line, Question q) { return line.answers.answers.at(q); }

// "last" is the last whole period before today, across the turn of a year.
TEST(CommandLine, LastPeriodBeforeToday) {
  struct Case {
    std::vector<std::string> options;
    int period_key;
    std::vector<int> number;  // the month or quarter typed
    int year;
  };
  // From 5 January 1997 every "last" falls back into 1996: December, the fourth quarter, the whole
  // year. The 1925 case shows that a year outside the clock's own decades keeps its century.
  const Case cases[] = {
      {{"--month", "last"}, 'M', {'1', '2', kKeyEnter}, 1996},
      {{"--quarter", "last"}, 'Q', {'4', kKeyEnter}, 1996},
      {{"--year", "last"}, 'Y', {}, 1996},
      {{"--month", "1925-02"}, 'M', {'2', kKeyEnter}, 1925},
  };
  for (const Case& c : cases) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parse("pnsales", c.options, &line, &error)) << error;
    EXPECT_TRUE(line.options);
    EXPECT_EQ(answer(line, Question::kPeriodType).keys, std::vector<int>{c.period_key});
    // A whole year has no month or quarter to type, so its case lists no keys and the answer is
    // not looked up.
    if (!c.number.empty()) {
      EXPECT_EQ(answer(line, Question::kPeriodNumber).keys, c.number);
    }
    EXPECT_EQ(answer(line, Question::kYear).exact, c.year);
    // 1996 gives "96" and 1925 gives "25". No leading zero is added, so the cases keep to years
    // whose last two digits are 10 or more.
    const std::string two = std::to_string(c.year % 100);
    EXPECT_EQ(answer(line, Question::kYear).keys, (std::vector<int>{two[0], two[1], kKeyEnter}));
  }
  CommandLine line;
  std::string error;
  // On 31 March the month is not yet over, so the last whole one is February of the same year.
  ASSERT_TRUE(parse("pnsales", {"--month", "last"}, &line, &error, "1997-03-31 23:59"));
  EXPECT_EQ(answer(line, Question::kPeriodNumber).keys, (std::vector<int>{'2', kKeyEnter}));
  EXPECT_EQ(answer(line, Question::kYear).exact, 1997);
}

// The answers the options leave out are the dialogue's defaults; the
// printer entry is chosen from the top of the list.
TEST(CommandLine, DefaultsAndPrinterEntry) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(parse("cashadv", {"--from", "1996-02-29", "--to", "1996-03-01", "--printer", "3"}, &line, &error)) << error;
  EXPECT_EQ(answer(line, Question::kArScan).keys, std::vector<int>{'N'});
  EXPECT_EQ(answer(line, Question::kLocation).keys, std::vector<int>{kKeyEnter});
  EXPECT_EQ(answer(line, Question::kDetail).keys, std::vector<int>{'D'});
  EXPECT_EQ(answer(line, Question::kStatistics).keys, std::vector<int>{'N'});
  EXPECT_EQ(answer(line, Question::kCreateMissing).keys, std::vector<int>{'N'});
  EXPECT_TRUE(answer(line, Question::kCreateMissing).every_time);
  EXPECT_EQ(answer(line, Question::kPrinterFault).keys, std::vector<int>{kKeyQuit});
  // Entry 3 is two steps down from the top: F2 opens the list, Down twice, Enter chooses, P
  // prints.
  EXPECT_EQ(answer(line, Question::kPrinter).keys, (std::vector<int>{kKeyF2, kKeyDown, kKeyDown, kKeyEnter, 'P'}));
  EXPECT_EQ(answer(line, Question::kStartDate).exact, static_cast<int32_t>(make_date(29, 2, 1996)));
  // Dates are typed as month, day and two-digit year without separators, so 1 March 1996 becomes
  // 030196.
  EXPECT_EQ(answer(line, Question::kEndDate).keys,
            (std::vector<int>{'0', '3', '0', '1', '9', '6', kKeyEnter}));

  // No option at all: the dialogue on the terminal, trace argument or not.
  for (std::vector<std::string> args : {std::vector<std::string>{}, std::vector<std::string>{"trace"}}) {
    // line is the one filled by the parse above, so options has to come back as false here.
    ASSERT_TRUE(parse("pnsales", args, &line, &error));
    EXPECT_FALSE(line.options);
  }
}

// Each option is the program's own: the usage line lists exactly those.
TEST(CommandLine, UsageLineOfEachKindOfReport) {
  const std::string pnsales = usage_line(*find_program("pnsales"));
  const std::string vestra = usage_line(*find_program("vestrasales"));
  const std::string arcollect = usage_line(*find_program("arcollect"));
  EXPECT_NE(pnsales.find("[--detail|--summary]"), std::string::npos) << pnsales;
  // This is a plain substring search: it would also hit a longer option that begins with --ar, but
  // not --no-ar.
  EXPECT_EQ(pnsales.find("--ar"), std::string::npos) << pnsales;
  EXPECT_NE(vestra.find("[--ar|--no-ar]"), std::string::npos) << vestra;
  EXPECT_EQ(vestra.find("--detail"), std::string::npos) << vestra;
  EXPECT_NE(arcollect.find("[--counselor XXX|all]"), std::string::npos) << arcollect;
  EXPECT_EQ(arcollect.find("--month"), std::string::npos) << arcollect;
  EXPECT_EQ(arcollect.find("--statistics"), std::string::npos) << arcollect;
}

}  // namespace
}  // namespace zt
