// A firm set up without hex: "ztutil setup", its templates filled in as a
// spreadsheet or a script writes them and imported, and pnsales prints the
// firm's own location names and tax rules, byte for byte as for the same
// firm built record by record.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/case_specs.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"

namespace zt::test {
namespace {

const char kSalesDat[] =
    "4000-4099\n4700-4719\n4720-4739\n4740-4799\n4000-4099+4700-4799\n4900-4999+1150\n2030\n2040\n"
    "4800-4849\n5000-5999\n4000-4099+4700-4799+4900-4999+1150+2030+2040+4800-4849+5000-5999\n";
const char kSalesHst[] = "0,4000-4099/Services\n1000,4000-4099\n";

// The firm's two locations as a script writes them, the state and tax
// columns included; one name has an u-umlaut.
const char kLocationsCsv[] =
    "location,loc_name,loc_address1,loc_address2,state,tax1_rate,tax2_rate,tax1_exemption,tax2_item_limit,"
    "credits_as_allowances\n"
    "1,M\u00fcller & S\u00f6hne Funeral Home,12 Elm Street,\"Nashville, TN 37206\",TN,7,2.75,0,1600.00,N\n"
    "2,Oak Hill Chapel,,,GA,4,0,0,0,Y\n";

void add_locations(FirmBuilder& firm) {
  LocationSpec home;
  home.number = 1;
  home.name = "M\x81ller & S\x94hne Funeral Home";  // code page 437
  home.address1 = "12 Elm Street";
  home.address2 = "Nashville, TN 37206";
  home.state = "TN";
  home.tax1_rate = 7.0f;
  home.tax2_rate = 2.75f;
  home.tax2_item_limit = 1600;
  firm.add_location(home);
  LocationSpec chapel;
  chapel.number = 2;
  chapel.name = "Oak Hill Chapel";
  chapel.address1 = "";
  chapel.state = "GA";
  chapel.tax1_rate = 4.0f;
  chapel.credits_as_allowances = true;
  firm.add_location(chapel);
}

void add_cases(FirmBuilder& firm) {
  CaseSpec adams = preneed_contract("ADAMS JOHN", "P-1001", pdate(1996, 7, 5), 1, "ATLAS");
  adams.services = {amount_line(4000, 2500, 16)};
  adams.merchandise = {merchandise_line(4700, 3200, 1500, 0), merchandise_line(4720, 900, 300, 127)};
  adams.credits = {amount_line(4950, 200, 17)};
  firm.add_case(adams);
  CaseSpec davis = preneed_contract("DAVIS RAY", "P-2001", pdate(1996, 8, 15), 2, "MAIN");
  davis.services = {amount_line(4000, 1000, 16)};
  davis.merchandise = {merchandise_line(4710, 2000, 900, 0)};
  davis.credits = {amount_line(1150, 100, 0)};
  firm.add_case(davis);
}

TEST(SetupAndImport, TheFirmsOwnLocationsAndTaxRulesPrint) {
  // The same firm built record by record, for the paper it must print.
  FirmBuilder reference;
  add_locations(reference);
  add_cases(reference);
  reference.with_report_printer();
  reference.add_file("SALES.DAT", kSalesDat).add_file("SALES.HST", kSalesHst);
  ASSERT_TRUE(reference.build());

  FirmBuilder scratch;  // a fresh directory only
  const std::string dir = scratch.dir() + "/office";
  auto ztutil = [&](std::vector<std::string> args) {
    ProgramRun run("ztutil", scratch.dir());
    for (std::string& a : args) run.arg(std::move(a));
    return run.run();
  };
  RunResult r = ztutil({"setup", dir});
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  const std::string notes = read_file(dir + "/SETUP.TXT");
  EXPECT_NE(notes.find("ztutil import --replace " + dir + "/info locations.csv"), std::string::npos) << notes;
  EXPECT_EQ(read_file(dir + "/locations.csv").substr(0, 14), "location,loc_n");
  EXPECT_EQ(read_file(dir + "/directors.csv"), "initials,director_name\r\n");

  // The locations from the script; a name one character too long first,
  // refused with its line and nothing loaded.
  std::string too_long = kLocationsCsv;
  too_long.replace(too_long.find("Oak Hill Chapel"), 15, std::string(51, 'O'));
  ASSERT_TRUE(write_file(scratch.path("locations.csv"), too_long));
  r = ztutil({"import", "--replace", dir + "/info", scratch.path("locations.csv")});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.stderr_text.find("line 3, column 2 (loc_name): 51 characters for a field of 50; nothing loaded"),
            std::string::npos)
      << r.stderr_text;
  ASSERT_TRUE(write_file(scratch.path("locations.csv"), kLocationsCsv));
  r = ztutil({"import", "--replace", dir + "/info", scratch.path("locations.csv")});
  ASSERT_EQ(r.exit_status, 0) << r.describe();

  // The cases and the printers come over as CSV too.
  for (const char* f : {"zt1", "zt2", "zt.prn", "info.000"}) {
    const std::string csv = scratch.path(std::string(f) + ".csv");
    r = ztutil({"export", reference.path(f), csv});
    ASSERT_EQ(r.exit_status, 0) << r.describe();
    const bool plain = std::string(f) == "zt.prn" || std::string(f) == "info.000";
    r = plain ? ztutil({"import", "--replace", dir + "/" + f, csv}) : ztutil({"import", dir + "/" + f, csv});
    ASSERT_EQ(r.exit_status, 0) << r.describe();
  }
  ASSERT_TRUE(write_file(dir + "/SALES.DAT", kSalesDat));
  ASSERT_TRUE(write_file(dir + "/SALES.HST", kSalesHst));

  const char kKeys[] = "<Enter>Q3<Enter>96<Enter><Enter>PN";
  RunResult want = ProgramRun("pnsales", reference.dir()).keys(kKeys).clock("1996-10-15 10:00").run();
  ASSERT_EQ(want.exit_status, 0) << want.describe();
  RunResult got = ProgramRun("pnsales", dir).keys(kKeys).clock("1996-10-15 10:00").run();
  ASSERT_EQ(got.exit_status, 0) << got.describe();
  EXPECT_NE(got.printer.find("M\x81ller & S\x94hne Funeral Home"), std::string::npos) << visible(got.printer);
  EXPECT_NE(got.printer.find("Oak Hill Chapel"), std::string::npos) << visible(got.printer);
  EXPECT_EQ(got.printer, want.printer);
}

}  // namespace
}  // namespace zt::test
