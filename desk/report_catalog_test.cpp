// A run's choices become the program's options only when each value is one
// the dialogue takes; anything else is refused with the option's name.
#include "desk/report_catalog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zt::desk {
namespace {

using nlohmann::json;

// Joins with single spaces, so that one string comparison checks the options and their order
// together; no arguments give an empty string.
std::string joined(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) {
    if (!out.empty()) out += " ";
    out += a;
  }
  return out;
}

// Each case is JSON text as a browser or script would send it, checked for a firm of 3 locations.
// The pairs show what is filled in or changed: no location becomes "--location all", the number 2
// and the string "3" are both taken, and the counselor "jd" becomes "JD". Options follow one fixed
// order whatever the order of the request, and a report gets only the flags of its own dialogue:
// arcollect has neither period nor detail.
TEST(RunChoices, GoodChoicesBecomeTheProgramsOptionsWithTheDialoguesDefaults) {
  struct Case {
    const char* report;
    const char* options;
    const char* args;
  } cases[] = {
      {"pnsales", R"({"location": "all", "quarter": "1995-Q3", "detail": true, "statistics": false})",
       "--location all --quarter 1995-Q3 --detail --no-statistics --no-create-missing"},
      {"pnsales", R"({"month": "last"})", "--location all --month last --detail --no-statistics --no-create-missing"},
      {"pnmerch", R"({"location": 2, "year": 1996, "summary": true, "statistics": true})",
       "--location 2 --year 1996 --summary --statistics --no-create-missing"},
      {"cashadv", R"({"location": "3", "from": "1996-02-01", "to": "1996-02-29", "ar": true})",
       "--location 3 --from 1996-02-01 --to 1996-02-29 --detail --ar --no-statistics --no-create-missing"},
      {"vestrasales", R"({"quarter": "last", "ar": false})",
       "--location all --quarter last --no-ar --no-statistics --no-create-missing"},
      {"arcollect", R"({"counselor": "jd", "location": 1})", "--location 1 --counselor JD --no-create-missing"},
      {"arcollect", R"({})", "--location all --counselor all --no-create-missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.report) + " " + c.options);
    RunChoices out;
    std::string error;
    // ASSERT ends the whole test at the first refused case, because the arguments compared below
    // mean something only after a successful check. find_report() is dereferenced unchecked, so a
    // case must name a report of the catalog.
    ASSERT_TRUE(check_run_choices(*find_report(c.report), json::parse(c.options), 3, &out, &error)) << error;
    EXPECT_EQ(joined(out.args), c.args);
  }
}

// The options are built as JSON values, not parsed from text, so line breaks and quotes reach the
// check exactly as written. The last case expects the odd key back in escaped form, so the message
// itself holds no raw line break.
TEST(RunChoices, HostileOrWrongValuesAreRefusedNamingTheChoice) {
  const std::string long_text(5000, 'A');
  struct Case {
    const char* report;
    json options;
    const char* error_part;
  } cases[] = {
      {"pnsales", {{"month", "1995-13"}}, "\"month\""},
      {"pnsales", {{"month", "1995-07\n--output |sh"}}, "\"month\""},
      {"pnsales", {{"quarter", "1995-Q3\"; rm -rf /"}}, "\"quarter\""},
      {"pnsales", {{"quarter", "1995-Q5"}}, "\"quarter\""},
      {"pnsales", {{"year", long_text}}, "\"year\""},
      {"pnsales", {{"year", "95"}}, "\"year\""},
      {"pnsales", {{"from", "1996-02-30"}, {"to", "1996-03-01"}}, "\"from\""},
      {"pnsales", {{"from", "1996-03-01"}, {"to", "1996-02-01"}}, "before"},
      {"pnsales", {{"to", "1996-03-01"}}, "\"to\" needs"},
      {"pnsales", {{"month", "1995-07"}, {"year", "1995"}}, "one period"},
      {"pnsales", json::object(), "a period is needed"},
      {"pnsales", {{"month", "last"}, {"location", "../1"}}, "\"location\""},
      {"pnsales", {{"month", "last"}, {"location", 4}}, "1 to 3"},
      {"pnsales", {{"month", "last"}, {"location", 0}}, "\"location\""},
      {"pnsales", {{"month", "last"}, {"detail", "yes"}}, "\"detail\""},
      {"pnsales", {{"month", "last"}, {"detail", true}, {"summary", true}}, "disagree"},
      {"pnsales", {{"month", "last"}, {"output", "pdf:/etc/passwd"}}, "\"output\" is not a choice"},
      {"pnsales", {{"month", "last"}, {"csv", "/tmp/x"}}, "\"csv\" is not a choice"},
      {"pnsales", {{"month", "last"}, {"ar", true}}, "\"ar\" is not a choice of pnsales"},
      {"vestrasales", {{"month", "last"}, {"detail", true}}, "\"detail\" is not a choice"},
      {"arcollect", {{"counselor", "A\"B"}}, "\"counselor\""},
      {"arcollect", {{"counselor", "ABCD"}}, "\"counselor\""},
      {"arcollect", {{"month", "last"}}, "\"month\" is not a choice"},
      {"arcollect", {{"statistics", true}}, "\"statistics\" is not a choice"},
      {"pnsales", {{"month", "last"}, {"bad\nkey\"", 1}}, "\"bad\\nkey\\\"\" is not a choice"},
  };
  for (const Case& c : cases) {
    // The trace is cut at 80 characters because one case carries a value of 5000.
    SCOPED_TRACE(std::string(c.report) + " " + c.options.dump().substr(0, 80));
    RunChoices out;
    std::string error;
    EXPECT_FALSE(check_run_choices(*find_report(c.report), c.options, 3, &out, &error));
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    EXPECT_LT(error.size(), 200u) << "the message repeats what it was sent";
    // A refusal must leave no arguments behind, even when earlier choices of the same request were
    // good, as with month "last" beside a wrong location.
    EXPECT_TRUE(out.args.empty());
  }
}

// Describes the checked options, not the request: "detail" is in the text although the request
// never mentions it, because the check filled in the default.
TEST(RunChoices, TheHistoryDescribesTheChoices) {
  RunChoices out;
  std::string error;
  ASSERT_TRUE(check_run_choices(*find_report("pnsales"), json::parse(R"({"quarter":"1995-Q3","location":2})"), 3,
                                &out, &error));
  EXPECT_EQ(describe_choices(out.options), "quarter 1995-Q3, location 2, detail");
  EXPECT_EQ(out.location, 2);
}

}  // namespace
}  // namespace zt::desk
