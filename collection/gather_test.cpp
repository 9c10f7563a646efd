#include "collection/gather.h"

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "collection/collection_sort_file.h"
#include "data/file_table.h"
#include "data/screen_log_testutil.h"
#include "tests/support/case_specs.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_profiles.h"

namespace zt {
namespace {

using test::FirmBuilder;
using test::ScreenLog;

// A sort file that refuses every insert loses each account: the operator
// sees why for each, any other key goes on, and the pass says the report
// is incomplete in the words of its last line.
TEST(CollectionGathering, ARefusedSortFileInsertMarksTheReportIncomplete) {
  set_program_style(kStyleArcollect);
  FirmBuilder firm;
  firm.add_location(test::LocationSpec{}).add_director({"ABC", "ALICE B CARTER"});
  for (const char* name : {"ADAMS", "BAKER"}) {
    test::CaseSpec c = test::preneed_contract(name, std::string(name).substr(0, 3) + "-1", test::pdate(1996, 3, 1),
                                              1, "MAIN", "ABC");
    c.record_type = 'R';
    c.contract_date = 0;
    c.case_date = test::pdate(1996, 3, 1);
    firm.add_case(c);
    test::ArSpec a;
    a.name = c.name;
    a.account = c.account;
    a.date = test::pdate(1996, 3, 10);
    a.amount = 100;
    a.gl_account = 4000;
    firm.add_ar(a);
  }
  ASSERT_TRUE(firm.build());
  setenv("ZTREST", firm.dir().c_str(), 1);
  ScreenLog log("xx");
  ASSERT_EQ(open_files(kModeReadOnly), 0);
  ASSERT_EQ(bt_open(_file[kFileAr], kModeReadOnly), 0);
  ASSERT_EQ(open_collection_sort_file(), 0);
  FileEntry* sort = collection_sort_file();
  // The sort file taken again for reading only: every insert answers 46.
  ASSERT_EQ(bt_close(sort), 0);
  ASSERT_EQ(bt_open(sort, kModeReadOnly), 0);

  std::string incomplete;
  EXPECT_EQ(gather_collection_records(CollectionSelection{}, sort, &incomplete), 0);
  const std::string why = std::string("ERROR INSERTING RECORD IN ") + sort->path + " - 46 (access denied)";
  EXPECT_EQ(incomplete, why);
  EXPECT_EQ(log.count("Error inserting record in "), 2) << log.dump();

  discard_collection_sort_file();
  close_files();
  unsetenv("ZTREST");
}

}  // namespace
}  // namespace zt
