// The seven programs and ztutil with the firm's files on a database server
// (ZTSERVER): the same reports as from SQLite files, and a server that
// cannot be reached or refuses the login named in words.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/package_files.h"
#include "platform/recmgr/pg_connection.h"
#include "platform/recmgr/recmgr_testutil.h"
#include "tests/support/program_run.h"

namespace zt::test {
namespace {

const char kClock[] = "1996-10-15 10:00";

struct Report {
  const char* program;
  const char* keys;  // the dialogue for the third quarter of 1995, every location
};

const Report kReports[] = {
    {"pnsales", "<Enter>Q3<Enter>95<Enter><Enter>PN"},   {"pnmerch", "<Enter>Q3<Enter>95<Enter><Enter>PN"},
    {"pnservice", "<Enter>Q3<Enter>95<Enter><Enter>PN"}, {"vestrasales", "Y<Enter>Q3<Enter>95<Enter>PN"},
    {"cashadv", "Y<Enter>Q3<Enter>95<Enter><Enter>PN"},  {"srvincome", "Y<Enter>Q3<Enter>95<Enter><Enter>PN"},
    {"arcollect", "<Enter><Enter>P"},
};

// A demo installation in a fresh directory, its data files where
// `conninfo` says ("" for SQLite files beside the definition files).
class Demo {
 public:
  explicit Demo(const std::string& conninfo) : dir_(make_temp_dir("zt-server")), conninfo_(conninfo) {
    RunResult r = run("ztutil").arg("demo").arg(dir_).run();
    ok_ = r.exit_status == 0;
    EXPECT_TRUE(ok_) << r.describe();
  }
  ~Demo() { remove_tree(dir_); }
  ProgramRun run(const std::string& program) const {
    ProgramRun p(program, dir_);
    p.clock(kClock);
    if (conninfo_.empty()) p.unset("ZTSERVER");
    else p.env("ZTSERVER", conninfo_);
    return p;
  }
  const std::string& dir() const { return dir_; }
  bool ok() const { return ok_; }

 private:
  std::string dir_, conninfo_;
  bool ok_ = false;
};

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

bool shows(const RunResult& r, const std::string& text) {
  return r.screen_contains(text) || r.stdout_text.find(text) != std::string::npos ||
         r.stderr_text.find(text) != std::string::npos;
}

// The printer files of the seven reports are byte for byte the same with
// the demo firm's files on the server as with SQLite files.
TEST(ServerFirm, SevenReportsPrintTheSameAsFromFiles) {
  const std::string server = test_server_conninfo();
  if (server.empty()) GTEST_SKIP() << "no test database server: set ZT_TEST_PGSERVER (make test starts one)";
  Demo files(""), on_server(server);
  ASSERT_TRUE(files.ok() && on_server.ok());
  for (const Report& report : kReports) {
    SCOPED_TRACE(report.program);
    RunResult a = files.run(report.program).keys(report.keys).run();
    RunResult b = on_server.run(report.program).keys(report.keys).run();
    ASSERT_EQ(a.exit_status, 0) << a.describe();
    ASSERT_EQ(b.exit_status, 0) << b.describe();
    EXPECT_GT(a.printer.size(), 1000u);
    // The pages name the firm's directory nowhere, so the two runs agree
    // to the byte.
    EXPECT_TRUE(a.printer == b.printer) << "first difference at byte "
                                        << std::mismatch(a.printer.begin(), a.printer.end(), b.printer.begin(),
                                                         b.printer.end()).first - a.printer.begin();
  }
  // Moving the firm: ztutil save from the files, ztutil load into the server.
  const std::string seq = files.dir() + "/zt1.seq", moved = on_server.dir() + "/moved/zt1";
  ASSERT_EQ(files.run("ztutil").arg("save").arg(files.dir() + "/zt1").arg(seq).run().exit_status, 0);
  RunResult load = on_server.run("ztutil").arg("load").arg(moved).arg(seq).run();
  ASSERT_EQ(load.exit_status, 0) << load.describe();
  RunResult back = on_server.run("ztutil").arg("save").arg(moved).arg(seq + ".back").run();
  ASSERT_EQ(back.exit_status, 0) << back.describe();
  EXPECT_EQ(read_file(seq + ".back"), read_file(seq));
}

// A firm moved as README says, files to server and back to files with
// ztutil save and load of every data file, prints on paper exactly what
// it printed before the move, on the server and back on files.
TEST(ServerFirm, MovedFirmPrintsTheSameEverywhere) {
  const std::string server = test_server_conninfo();
  if (server.empty()) GTEST_SKIP() << "no test database server: set ZT_TEST_PGSERVER (make test starts one)";
  Demo files("");
  ASSERT_TRUE(files.ok());
  // The same installation twice more, without data files: one with its
  // files on the server, one on files again.
  const std::string on_server = files.dir() + "/server", back = files.dir() + "/back";
  for (const std::string& d : {on_server, back}) {
    ASSERT_EQ(::mkdir(d.c_str(), 0777), 0);
    for (const std::string& name : names_in(files.dir())) {
      if (name == "." || name == ".." || find_package_file(name) != nullptr) continue;
      const std::string content = read_file(files.dir() + "/" + name);
      if (content.empty()) continue;
      ASSERT_TRUE(write_file(d + "/" + name, content)) << name;
    }
  }
  for (const FileDefinition& def : package_file_definitions()) {
    SCOPED_TRACE(def.kind);
    const std::string seq = files.dir() + "/" + def.kind + ".seq";
    RunResult r = files.run("ztutil").arg("save").arg(files.dir() + "/" + def.kind).arg(seq).run();
    ASSERT_EQ(r.exit_status, 0) << r.describe();
    r = files.run("ztutil").env("ZTSERVER", server).arg("load").arg(on_server + "/" + def.kind).arg(seq).run();
    ASSERT_EQ(r.exit_status, 0) << r.describe();
    r = files.run("ztutil").env("ZTSERVER", server).arg("save").arg(on_server + "/" + def.kind).arg(seq + ".2").run();
    ASSERT_EQ(r.exit_status, 0) << r.describe();
    r = files.run("ztutil").arg("load").arg(back + "/" + def.kind).arg(seq + ".2").run();
    ASSERT_EQ(r.exit_status, 0) << r.describe();
  }
  // The first quarter of 1995 holds two contracts of one location, group
  // and date, entered out of name order.
  std::vector<Report> reports(std::begin(kReports), std::end(kReports));
  reports.push_back({"pnsales", "<Enter>Q1<Enter>95<Enter><Enter>PN"});
  for (const Report& report : reports) {
    SCOPED_TRACE(report.program + std::string(" ") + report.keys);
    RunResult before = files.run(report.program).keys(report.keys).run();
    RunResult there = files.run(report.program).keys(report.keys).cwd(on_server).env("ZTREST", on_server)
                          .env("ZTSERVER", server).run();
    RunResult after = files.run(report.program).keys(report.keys).cwd(back).env("ZTREST", back).run();
    ASSERT_EQ(before.exit_status, 0) << before.describe();
    ASSERT_EQ(there.exit_status, 0) << there.describe();
    ASSERT_EQ(after.exit_status, 0) << after.describe();
    EXPECT_GT(before.printer.size(), 1000u);
    EXPECT_TRUE(there.printer == before.printer);
    EXPECT_TRUE(after.printer == before.printer);
  }
}

// A server that cannot be reached: every program ends at its start with
// the open-failure message and the reason in words, exit status 1, and
// writes nothing; the password of the connection string never shows.
TEST(ServerFirm, UnreachableServerIsNamedAndNothingIsWritten) {
  Demo demo("");
  ASSERT_TRUE(demo.ok());
  const std::string secret = "Hush-4711";
  const std::string nowhere =
      "host=" + demo.dir() + "/no-server user=zt dbname=zt password=" + secret + " connect_timeout=3";
  const std::set<std::string> before = names_in(demo.dir());
  for (const Report& report : kReports) {
    SCOPED_TRACE(report.program);
    RunResult r = demo.run(report.program).env("ZTSERVER", nowhere).keys("xx").run();
    EXPECT_EQ(r.exit_status, 1) << r.describe();
    EXPECT_TRUE(r.screen_contains("- 91 (database server not reachable)")) << r.describe();
    EXPECT_EQ(r.printer, "");
    EXPECT_FALSE(shows(r, secret)) << r.describe();
    EXPECT_EQ(names_in(demo.dir()), before);
  }
  RunResult r = demo.run("ztutil").env("ZTSERVER", nowhere).arg("stat").arg(demo.dir() + "/zt1").run();
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(shows(r, "status 91 (database server not reachable)")) << r.describe();
  EXPECT_FALSE(shows(r, secret)) << r.describe();
  // A connection string libpq cannot parse is refused without being quoted.
  r = demo.run("pnsales").env("ZTSERVER", "host='unterminated password=" + secret).keys("xx").run();
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  EXPECT_TRUE(r.screen_contains("- 91 (database server not reachable)")) << r.describe();
  EXPECT_FALSE(shows(r, secret)) << r.describe();
}

// A server that answers but refuses the login (a role it does not know).
TEST(ServerFirm, RefusedLoginIsNamed) {
  const std::string server = test_server_conninfo();
  if (server.empty()) GTEST_SKIP() << "no test database server: set ZT_TEST_PGSERVER (make test starts one)";
  Demo demo(server);
  ASSERT_TRUE(demo.ok());
  RunResult r = demo.run("pnsales").env("ZTSERVER", server + " user=nobody_of_this_firm").keys("xx").run();
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  EXPECT_TRUE(r.screen_contains("Error opening " + demo.dir() + "/zt1 - 94 (database server refused login)"))
      << r.describe();
  EXPECT_EQ(r.printer, "");
}

// A role that may only read the firm's tables runs the reports; a write
// it tries is answered with 46.
TEST(ServerFirm, ReadOnlyRoleReadsAndIsRefusedWrites) {
  const std::string server = test_server_conninfo();
  if (server.empty()) GTEST_SKIP() << "no test database server: set ZT_TEST_PGSERVER (make test starts one)";
  Demo demo(server);
  ASSERT_TRUE(demo.ok());
  PgConnection admin;
  ASSERT_EQ(admin.connect(server, 3000), 0);
  ASSERT_EQ(admin.exec_simple("DROP ROLE IF EXISTS zt_reader"), 0);
  ASSERT_EQ(admin.exec_simple("CREATE ROLE zt_reader LOGIN"), 0);
  // Reading rights on the catalog and on this firm's tables only (other
  // tests make and drop tables meanwhile).
  std::vector<std::string> tables{"zt_files"};
  PgResult ids;
  ASSERT_EQ(admin.exec("", "SELECT id FROM zt_files WHERE position($1 in path) = 1",
                       {PgParam::of_bytes(demo.dir() + "/")}, &ids),
            0);
  for (int i = 0; i < ids.rows(); ++i) {
    PgResult names;
    ASSERT_EQ(admin.exec("",
                         "SELECT relname::text FROM pg_class WHERE relkind = 'r' AND relname ~ "
                         "('^zt_(rec|key)_' || $1::bigint || '(_[0-9]+)?$')",
                         {PgParam::of_int8(ids.int4(i, 0))}, &names),
              0);
    for (int n = 0; n < names.rows(); ++n) tables.emplace_back(names.bytes(n, 0));
  }
  ASSERT_GT(tables.size(), 19u);
  for (const std::string& t : tables)
    ASSERT_EQ(admin.exec_simple(("GRANT SELECT ON TABLE " + t + " TO zt_reader").c_str()), 0) << t;
  const std::string reader = server + " user=zt_reader";
  RunResult r = demo.run("pnsales").env("ZTSERVER", reader).keys(kReports[0].keys).run();
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  RunResult owner = demo.run("pnsales").keys(kReports[0].keys).run();
  EXPECT_EQ(r.printer, owner.printer);
  const std::string seq = demo.dir() + "/fd.seq";
  ASSERT_EQ(demo.run("ztutil").arg("save").arg(demo.dir() + "/fd").arg(seq).run().exit_status, 0);
  r = demo.run("ztutil").env("ZTSERVER", reader).arg("load").arg(demo.dir() + "/fd").arg(seq).run();
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(shows(r, "(access denied)")) << r.describe();
  for (const std::string& t : tables)
    ASSERT_EQ(admin.exec_simple(("REVOKE ALL ON TABLE " + t + " FROM zt_reader").c_str()), 0) << t;
  ASSERT_EQ(admin.exec_simple("DROP ROLE zt_reader"), 0);
}

// The server stopped while arcollect gathers its accounts: the accounts it
// could no longer read are lost, and the paper and the CSV say so, with
// exit status 1.  The run has a server of its own, stopped by the help
// program the operator starts at the "continue?" question.
TEST(ServerFirm, ServerStoppedWhileArcollectGathersMarksTheReportIncomplete) {
  if (std::getenv("ZT_TEST_PGSERVER") == nullptr)
    GTEST_SKIP() << "no test database server: set ZT_TEST_PGSERVER (make test starts one)";
  if (std::getenv("ZTSERVER") != nullptr) GTEST_SKIP() << "runs once, on a server of its own";
  const std::string work = make_temp_dir("zt-lost");
  // The server runs as an unprivileged user, which must reach its folder.
  ASSERT_EQ(chmod(work.c_str(), 0755), 0);
  const std::string server_dir = work + "/pg";
  const std::string script = std::string(ZT_SOURCE_DIR) + "/tools/pg_test_server.sh";
  std::string conninfo;
  if (FILE* p = popen(("sh " + script + " start " + server_dir + " fast").c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, p) != nullptr) conninfo = line;
    pclose(p);
  }
  while (!conninfo.empty() && conninfo.back() == '\n') conninfo.pop_back();
  ASSERT_FALSE(conninfo.empty()) << "the run's own server did not start";
  struct StopAfter {
    std::string command;
    ~StopAfter() { EXPECT_EQ(std::system(command.c_str()), 0); }
  } stop{"sh " + script + " stop " + server_dir};
  {
    Demo demo(conninfo);
    ASSERT_TRUE(demo.ok());
    const std::string bin = work + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_TRUE(write_file(bin + "/helper", "#!/bin/sh\nPATH=/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin\n"
                                            "sh " + script + " stop " + server_dir + " >/dev/null 2>&1\n"));
    ASSERT_EQ(chmod((bin + "/helper").c_str(), 0755), 0);
    const std::string csv = work + "/ar.csv";
    // The demo's report set-up string is three characters (ESC @ SI), and
    // after a resumed pause the keyboard is asked again before each next
    // character: three keys typed ahead pause it and z resumes each time;
    // the fourth, typed while the accounts are gathered, asks whether to
    // go on; the help key there stops the server, and Y goes on without it.
    RunResult r = demo.run("arcollect")
                      .keys("<Enter><Enter>P~xz~xz~xz~x<Esc>Y" + std::string(40, 'x'))
                      .env("PATH", bin + ":/usr/bin:/bin")
                      .env("ZTCSV", csv)
                      .timeout(60)
                      .run();
    EXPECT_EQ(r.exit_status, 1) << r.describe();
    // The read that failed names its file of the firm and its status.
    const std::string line = "*** REPORT INCOMPLETE: ERROR ";
    const size_t at = r.printer.find(line);
    ASSERT_NE(at, std::string::npos) << r.describe();
    EXPECT_NE(r.printer.find(demo.dir() + "/", at), std::string::npos) << r.printer.substr(at, 200);
    const std::string rows = read_file(csv);
    EXPECT_NE(rows.find("\r\nreport incomplete,,"), std::string::npos) << rows;
  }
  remove_tree(work);
}

}  // namespace
}  // namespace zt::test
