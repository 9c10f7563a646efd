/*
 * Runs the loading of the workstation file and the locations against a firm built in a directory
 * of its own, and checks both the shared company area and the messages on the screen. A test first
 * adds its locations, then calls open_firm, which writes the files, points ZTREST at them and
 * opens the file table, and then creates a ScreenLog whose string holds the keys for the prompts
 * to come. That order counts, because the table takes its paths from the environment when it
 * opens. Variables, program style and table belong to the process, so each test sets them back
 * when it ends.
 */
#include "data/company.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "data/file_table.h"
#include "data/package_files.h"
#include "data/record_images.h"
#include "data/layout.h"
#include "data/screen_log_testutil.h"
#include "tests/support/firm_builder.h"
#include "console/program_style.h"
#include "tests/support/program_profiles.h"

namespace zt {
namespace {

using test::FirmBuilder;
using test::ScreenLog;

// Cleared before and after each test, so that neither the shell that starts the tests nor an
// earlier test can move a path.
const char* const kVariables[] = {"ZTREST", "ZTDATA", "ZTSURV", "ZTARPT", "ZTXTRA", "ZTINFO", "ZTUSER"};

// The builder is a member, so it is destroyed after TearDown has run: the files are closed before
// the builder that made them goes away.
class CompanyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kVariables) unsetenv(v);
    set_program_style(kStylePnsales);
  }
  void TearDown() override {
    close_files();
    for (const char* v : kVariables) unsetenv(v);
    set_program_style(kStylePnsales);
  }
  // Builds the firm, points ZTREST at it and opens the file table.
  void open_firm() {
    ASSERT_TRUE(firm_.build());
    setenv("ZTREST", firm_.dir().c_str(), 1);
    ASSERT_EQ(open_files(0), 0);
  }
  void add_locations(int n) {
    // Location numbers start at 1 but get_location counts from 0, so "HOME 4" is reached with
    // index 3.
    for (int i = 1; i <= n; ++i) {
      LocationSpec l;
      l.number = i;
      l.name = "HOME " + std::to_string(i);
      firm_.add_location(l);
    }
  }
  std::string info_path() const { return firm_.dir() + "/info"; }
  FirmBuilder firm_;
};

// The rows show the order of precedence: ZTINFO wins over ZTREST, ZTREST over "/zt". The user
// number is padded to three digits, so "7" ends in ".007".
TEST_F(CompanyTest, WorkstationPathFollowsZtuserAndDirectories) {
  struct Case {
    const char* ztuser;
    const char* ztinfo;
    const char* ztrest;
    const char* path;
  } cases[] = {
      {nullptr, nullptr, nullptr, "/zt/info.000"},
      {"7", nullptr, nullptr, "/zt/info.007"},
      {"12", nullptr, "/srv/zt", "/srv/zt/info.012"},
      {nullptr, "/i", "/srv/zt", "/i/info.000"},
  };
  for (const Case& c : cases) {
    // setenv outlasts its row. Without this the last row, which sets no ZTUSER, would still see
    // "12" from the row before and get "/i/info.012".
    for (const char* v : kVariables) unsetenv(v);
    if (c.ztuser) setenv("ZTUSER", c.ztuser, 1);
    if (c.ztinfo) setenv("ZTINFO", c.ztinfo, 1);
    if (c.ztrest) setenv("ZTREST", c.ztrest, 1);
    EXPECT_EQ(workstation_path(), c.path);
  }
}

// The name proves that the location was read second, since the workstation file covers the same
// bytes. The printer entry and the keyboard flag lie behind the location record and prove that the
// second read left them alone.
TEST_F(CompanyTest, ReadsWorkstationThenFirstLocationOverIt) {
  add_locations(3);
  PrinterEntrySpec e;
  e.printer_no = 0;
  e.kinds = "R";
  firm_.set_printer(0, PrinterDefSpec{}).set_printer_entry(1, e).set_enhanced_keyboard(true);
  open_firm();
  ScreenLog log("");
  ASSERT_EQ(read_company_info(), 0);
  EXPECT_EQ(location_count, 3);
  const uint8_t* area = company_area();
  EXPECT_EQ(get_text(area, location_rec::loc_name), "HOME 1");
  const uint8_t* entry1 = area + workstation::printer_list.entry(1);
  EXPECT_EQ(get_text(entry1, printer_entry::kinds), "R");
  EXPECT_NE(get_i16(area, workstation::enhanced_keyboard), 0);
}

// The file holds 27 records, two more than the limit; the load still succeeds and the count is cut
// to 25.
TEST_F(CompanyTest, LocationCountStopsAtTwentyFive) {
  add_locations(27);
  open_firm();
  ScreenLog log("");
  ASSERT_EQ(read_company_info(), 0);
  EXPECT_EQ(location_count, kMaxLocations);
}

// Each block scripts one key because the operator has to acknowledge the message. A short file is
// reported with 0 and words of its own, a missing one with error 2.
TEST_F(CompanyTest, StartUpFailuresAreShownAndGiveMinusOne) {
  add_locations(1);
  open_firm();
  std::string ws = firm_.dir() + "/info.000";
  {
    // Short workstation file.
    truncate(ws.c_str(), 100);
    ScreenLog log("x");
    EXPECT_EQ(read_company_info(), -1);
    EXPECT_TRUE(log.saw("Error reading " + ws + " - 0 (the file is too short)\n")) << log.dump();
  }
  {
    unlink(ws.c_str());
    ScreenLog log("x");
    EXPECT_EQ(read_company_info(), -1);
    EXPECT_TRUE(log.saw("Error opening " + ws + " - 2")) << log.dump();
  }
}

// The file exists but holds location 2 alone, so the open succeeds and the read of index 0 fails
// with 4.
TEST_F(CompanyTest, MissingFirstLocationAsksForInfoAndClosesTheFile) {
  LocationSpec second;
  second.number = 2;
  firm_.add_location(second);
  open_firm();
  ScreenLog log("x");
  EXPECT_EQ(read_company_info(), -1);
  // The words follow the number; on the 80-column row the rest is cut.
  EXPECT_TRUE(log.saw("Error reading " + info_path() + " - 4 (key not found), please run INFO")) << log.dump();
  // Closed again: the next get_location opens it afresh and finds location 2.
  EXPECT_EQ(get_location(1), 0);
}

// open_firm still succeeds here, since opening the table opens "/zt1" and "/zt2" and leaves the
// location file to its first use.
TEST_F(CompanyTest, MissingLocationFileIsAnOpenFailure) {
  firm_.omit_file("info");
  open_firm();
  ScreenLog log("x");
  EXPECT_EQ(read_company_info(), -1);
  EXPECT_TRUE(log.saw("Error opening " + info_path() + " - 12 (file not found)\n")) << log.dump();
}

// Renames location `index` as another workstation would; an empty name
// deletes it.
void change_location(const FirmBuilder& firm, int index, const std::string& name) {
  // The record's key is the index, one less than the location's number: index 3 changes "HOME 4".
  uint8_t key[2] = {};
  set_i16(key, I16Field{0}, static_cast<int16_t>(index));
  // The callback's result decides the record's fate: true keeps the changed record, false deletes
  // it.
  firm.edit_record("info", std::string_view(reinterpret_cast<char*>(key), sizeof key), [&name](uint8_t* rec) {
    set_text(rec, location_rec::loc_name, name);
    return !name.empty();
  });
}

// Whether the second get_location of the same index reads the file is seen
// by another workstation renaming the location between the calls.  The
// location file stays open for the run, and a failed open is tried (and
// reported) again at the next call.
TEST_F(CompanyTest, RememberedLocationOnlyWhereTheProgramKeepsIt) {
  struct Case {
    const ProgramStyle* style;
    bool second_reads;
    const char* open_message;
  } cases[] = {
      {&kStylePnsales, false, "Error opening "},
      {&kStyleCashadv, false, "Error opening "},
      {&kStyleArcollect, false, "Error opening "},
      {&kStyleVestrasales, true, "Error opening [INFODB]:"},
      {&kStylePnmerch, true, "Error opening [INFODB]:"},
  };
  add_locations(4);
  ASSERT_TRUE(firm_.build());
  setenv("ZTREST", firm_.dir().c_str(), 1);
  std::string saved = info_path() + ".saved";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style->program);
    set_program_style(*c.style);
    ASSERT_EQ(open_files(0), 0);
    ScreenLog log("xxxx");
    ASSERT_EQ(read_company_info(), 0);
    ASSERT_EQ(get_location(3), 0);
    EXPECT_EQ(get_text(company_area(), location_rec::loc_name), "HOME 4");
    // The change goes past the program's own entry, so a style that remembers index 3 still shows
    // the old name, while one that reads again shows the new one.
    change_location(firm_, 3, "HOME 4 RENAMED");
    EXPECT_EQ(get_location(3), 0);
    EXPECT_EQ(get_text(company_area(), location_rec::loc_name), c.second_reads ? "HOME 4 RENAMED" : "HOME 4");
    change_location(firm_, 3, "HOME 4");
    // A failed read is never remembered.
    change_location(firm_, 2, "");
    EXPECT_EQ(get_location(2), 1);
    EXPECT_TRUE(log.saw("No location 3 found in " + info_path() + " - 4")) << log.dump();
    LocationSpec third;
    third.number = 3;
    third.name = "HOME 3";
    size_t failed = 0;
    // Puts location 3 back under the same key, so that the next call can find it and the next
    // style starts with the same four locations.
    ASSERT_EQ(insert_records(info_path(), {location_record(third)}, &failed), kStatusOk);
    EXPECT_EQ(get_location(2), 0);
    EXPECT_EQ(get_text(company_area(), location_rec::loc_name), "HOME 3");
    close_files();

    // The location file missing once the run has started.
    ASSERT_EQ(open_files(0), 0);
    ASSERT_EQ(rename(info_path().c_str(), saved.c_str()), 0);
    EXPECT_EQ(get_location(3), 1);
    EXPECT_EQ(get_location(2), 1);
    // Two messages for two calls show that the second call tried the open again.
    EXPECT_EQ(log.count(c.open_message + info_path() + " - 12"), 2) << log.dump();
    ASSERT_EQ(rename(saved.c_str(), info_path().c_str()), 0);
    EXPECT_EQ(get_location(2), 0);
    EXPECT_EQ(get_text(company_area(), location_rec::loc_name), "HOME 3");
    close_files();
  }
}

// Index -1 reads index 1, which is location 2. Index -5 is missing and stays silent, while 5 is
// reported as location 6, the index plus one.
TEST_F(CompanyTest, MissingLocationIsReportedOnlyForANonNegativeIndex) {
  add_locations(2);
  open_firm();
  ScreenLog log("x");
  ASSERT_EQ(read_company_info(), 0);
  EXPECT_EQ(get_location(-1), 0);
  EXPECT_EQ(get_text(company_area(), location_rec::loc_name), "HOME 2");
  EXPECT_EQ(get_location(-5), 1);
  EXPECT_FALSE(log.saw("No location"));
  EXPECT_EQ(get_location(5), 1);
  EXPECT_TRUE(log.saw("No location 6 found in " + info_path() + " - 4")) << log.dump();
}

}  // namespace
}  // namespace zt
