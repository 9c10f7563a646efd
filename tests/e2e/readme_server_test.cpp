// The README's settings for a firm on a database server, as written: the
// ZTSERVER setting and the ~/.pgpass line for the server's socket and for
// TCP, against a throwaway server that asks for the password.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/recmgr/recmgr_testutil.h"
#include "tests/support/program_run.h"

namespace zt {
namespace {

using test::ProgramRun;
using test::RunResult;

// One way to the server as the README gives it.
struct Way {
  std::string ztserver;  // the value of ZTSERVER
  std::string pgpass;    // the ~/.pgpass line
};

// The ZTSERVER settings and .pgpass lines of the README's server section,
// in the order written.
std::vector<Way> readme_ways() {
  std::ifstream in(std::string(ZT_SOURCE_DIR) + "/README.md");
  std::string line;
  bool in_section = false;
  std::vector<Way> ways;
  const std::string export_mark = "    export ZTSERVER=\"", pgpass_mark = "    # ~/.pgpass: ";
  while (std::getline(in, line)) {
    if (line.rfind("### ", 0) == 0) in_section = line.find("database server") != std::string::npos;
    if (!in_section) continue;
    if (line.rfind(export_mark, 0) == 0 && line.back() == '"')
      ways.push_back({line.substr(export_mark.size(), line.size() - export_mark.size() - 1), ""});
    else if (line.rfind(pgpass_mark, 0) == 0 && !ways.empty())
      ways.back().pgpass = line.substr(pgpass_mark.size());
  }
  return ways;
}

void replace_all(std::string* s, const std::string& from, const std::string& to) {
  for (size_t at = s->find(from); at != std::string::npos; at = s->find(from, at + to.size())) s->replace(at, from.size(), to);
}

// A TCP port free at this moment on localhost.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

// The throwaway server in its login mode, stopped when the object goes.
class LoginServer {
 public:
  LoginServer(int port, const std::string& password) : dir_(test::make_temp_dir("zt-pglogin")) {
    script_ = std::string(ZT_SOURCE_DIR) + "/tools/pg_test_server.sh";
    conninfo_ = test::command_output("ZT_PG_PASSWORD='" + password + "' sh '" + script_ + "' start '" + dir_ +
                                     "' login " + std::to_string(port) + " 2>&1");
  }
  ~LoginServer() { (void)test::command_output("sh '" + script_ + "' stop '" + dir_ + "'"); }
  const std::string& dir() const { return dir_; }
  bool started() const { return conninfo_.rfind("host=", 0) == 0; }
  const std::string& output() const { return conninfo_; }

 private:
  std::string dir_, script_, conninfo_;
};

TEST(ReadmeServer, SocketAndTcpSettingsLogInWithThePgpassLine) {
  if (test_server_conninfo().empty()) GTEST_SKIP() << "no test database server: set ZT_TEST_PGSERVER (make test starts one)";
  const std::vector<Way> ways = readme_ways();
  ASSERT_EQ(ways.size(), 2u) << "README.md lost its socket and TCP settings";
  ASSERT_NE(ways[0].ztserver.find("host=/"), std::string::npos) << "the first is the socket's: " << ways[0].ztserver;

  const int port = free_port();
  ASSERT_GT(port, 0);
  const std::string password = "Pw-" + std::to_string(::getpid());
  LoginServer server(port, password);
  ASSERT_TRUE(server.started()) << server.output();
  const std::string firm = test::make_temp_dir("zt-pgfirm");

  int n = 0;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.ztserver);
    ASSERT_FALSE(way.pgpass.empty()) << "no ~/.pgpass line after " << way.ztserver;
    // The README's places become the throwaway server's: its socket
    // directory, this machine, its port; it has no certificate.
    std::string ztserver = way.ztserver, pgpass = way.pgpass;
    for (std::string* s : {&ztserver, &pgpass}) {
      replace_all(s, "/var/run/postgresql", server.dir());
      replace_all(s, "db.firm.lan", "localhost");
    }
    replace_all(&pgpass, ":5432:", ":" + std::to_string(port) + ":");
    replace_all(&pgpass, "PASSWORD", password);
    replace_all(&ztserver, " sslmode=require", "");
    ztserver += " port=" + std::to_string(port);

    const std::string home = test::make_temp_dir("zt-home"), empty_home = test::make_temp_dir("zt-home");
    ASSERT_TRUE(test::write_file(home + "/.pgpass", pgpass + "\n"));
    ASSERT_EQ(::chmod((home + "/.pgpass").c_str(), 0600), 0);
    const std::string file = firm + "/zt" + std::to_string(++n);  // a package file of its own
    RunResult in = ProgramRun("ztutil", firm)
                       .env("ZTSERVER", ztserver)
                       .env("HOME", home)
                       .unset("PGPASSFILE")
                       .arg("create")
                       .arg(file)
                       .run();
    EXPECT_EQ(in.exit_status, 0) << in.describe();
    RunResult refused =
        ProgramRun("ztutil", firm).env("ZTSERVER", ztserver).env("HOME", empty_home).arg("stat").arg(file).run();
    EXPECT_NE(refused.exit_status, 0);
    EXPECT_NE((refused.stdout_text + refused.stderr_text).find("94"), std::string::npos) << refused.describe();
    test::remove_tree(home);
    test::remove_tree(empty_home);
  }
  test::remove_tree(firm);
}

}  // namespace
}  // namespace zt
