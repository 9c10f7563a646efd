// A firm's data read by a user who may not write it: the reports print,
// nothing is created beside the files, and only the creation of an empty
// case detail record is refused, with the reason on the screen.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "data/record_images.h"
#include "platform/recmgr/data_file.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"

namespace zt {
namespace {

using test::ProgramRun;
using test::RunResult;

constexpr const char* kNobody = "65534";

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  RunResult ls = ProgramRun("/bin/ls", dir).arg("-a").arg(dir).run();
  for (size_t at = 0; at < ls.stdout_text.size();) {
    size_t nl = ls.stdout_text.find('\n', at);
    names.insert(ls.stdout_text.substr(at, nl - at));
    at = nl + 1;
  }
  return names;
}

TEST(ReadOnlyFirm, ReportsAsAUserWhoCannotWriteTheFiles) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a report as the user nobody";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
  if (data_on_server()) GTEST_SKIP() << "read-only through file permissions; on the database server a role's privileges decide";
  const std::string base = test::make_temp_dir("zt-readonly");
  ASSERT_EQ(chmod(base.c_str(), 0755), 0);
  // A directory name with characters of URI syntax: the data files are
  // still the ones opened, by their path as it stands.
  const std::string firm = base + "/firm ?mode=rwc&vfs=x#%41", out = base + "/out";
  RunResult demo = ProgramRun("ztutil", base).arg("demo").arg(firm).run();
  ASSERT_EQ(demo.exit_status, 0) << demo.describe();
  // One more contract of the quarter, whose detail record is missing.
  CaseSpec lost;
  lost.name = "WITHOUT DETAIL";
  lost.account = "99001";
  lost.contract_date = test::pdate(1995, 8, 10);
  lost.case_date = lost.contract_date;
  lost.group = "PRENEED";
  lost.director = "JD";
  std::string header = case_header_record(lost);
  ASSERT_TRUE(test::write_file(base + "/lost.seq", std::to_string(header.size()) + "," + header + "\r\n"));
  RunResult load = ProgramRun("ztutil", base).arg("load").arg(firm + "/zt1").arg(base + "/lost.seq").run();
  ASSERT_EQ(load.exit_status, 0) << load.describe();

  ASSERT_EQ(system(("chmod -R a-w '" + firm + "'").c_str()), 0);
  ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
  ASSERT_EQ(chmod(out.c_str(), 0777), 0);
  // The quick start's dialogue; at the contract without detail: any key,
  // Y to create the record, a key after the refusal and one after the
  // contract is passed over.
  const std::set<std::string> before = names_in(firm);

  // The user nobody runs the program, its own files in `out`.
  auto run_as_nobody = [&](const std::string& program, const std::string& keys) {
    EXPECT_TRUE(test::write_file(out + "/keys", keys));
    return ProgramRun("/usr/bin/setpriv", firm)
        .arg(std::string("--reuid=") + kNobody)
        .arg(std::string("--regid=") + kNobody)
        .arg("--clear-groups")
        .arg(std::string(ZT_BIN_DIR) + "/" + program)
        .env("ZTKEYS", out + "/keys")
        .env("ZTSCREEN", out + "/screen")
        .env("ZTLPT1", out + "/report")
        .env("TMPDIR", out)
        .run();
  };
  RunResult r = run_as_nobody("pnsales", "<Enter>Q3<Enter>95<Enter><Enter>PxYxxN");
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_NE(r.printer.find("Preneed Sales Summary Report For the Third Quarter, 1995"), std::string::npos)
      << r.describe();
  EXPECT_TRUE(r.screen_contains("Can't find record for WITHOUT DETAIL")) << r.describe();
  EXPECT_TRUE(r.screen_contains("Error writing record in ZT2 - 46 (access denied)")) << r.describe();
  EXPECT_FALSE(r.screen_contains("Error opening")) << r.describe();
  EXPECT_EQ(names_in(firm), before);  // no log, index or lock file beside the data

  // The A/R reports make their sort files in a directory of their own,
  // removed at their end.
  std::set<std::string> out_before = names_in(out);
  out_before.erase("report");
  struct Case {
    const char* program;
    const char* keys;
    const char* title;
  };
  // arcollect at the contract without detail: a key, N (no record made),
  // and its report says it is incomplete.
  for (const Case& c : {Case{"vestrasales", "Y<Enter>Q3<Enter>95<Enter>PN", "Vestra"},
                        Case{"arcollect", "<Enter><Enter>PxNx", "Director:"}}) {
    SCOPED_TRACE(c.program);
    std::remove((out + "/report").c_str());
    RunResult ar = run_as_nobody(c.program, c.keys);
    const bool collection = std::string(c.program) == "arcollect";
    EXPECT_EQ(ar.exit_status, collection ? 1 : 0) << ar.describe();
    if (collection) {
      EXPECT_NE(ar.printer.find("*** REPORT INCOMPLETE: CASE DETAIL MISSING FOR "), std::string::npos) << ar.describe();
    }
    EXPECT_NE(ar.printer.find(c.title), std::string::npos) << ar.describe();
    EXPECT_FALSE(ar.screen_contains("error creating")) << ar.describe();
    EXPECT_EQ(names_in(firm), before);
    std::set<std::string> out_after = names_in(out);
    out_after.erase("report");
    EXPECT_EQ(out_after, out_before);  // no private directory left behind
  }

  ASSERT_EQ(system(("chmod -R u+w '" + base + "'").c_str()), 0);
  test::remove_tree(base);
}

}  // namespace
}  // namespace zt
