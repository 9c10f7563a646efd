// The desk as a browser or a script meets it: a real ztdesk on a free port
// of 127.0.0.1 over the demo firm, asked through HTTP.  The run queue's
// cases use stand-in report programs (small shell scripts) so that their
// timing is the test's own; the reports' own cases run the real programs.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace zt::desk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A file that cannot be opened reads as empty text, so a missing file shows up in the comparison
// that follows.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_script(const fs::path& p, const std::string& body) {
  // The temporary stream is closed at the end of this statement. The script is thus fully written
  // before it is made executable, and no open write handle can keep the system from running it.
  std::ofstream(p) << "#!/bin/sh\n" << body;
  fs::permissions(p, fs::perms::owner_all);
}

// A stand-in report program: writes its arguments to stderr, sleeps
// $SLEEP seconds, writes a small PDF and CSV where --output and --csv say,
// and exits with $EXIT (a failing one writes half a PDF first).
constexpr const char* kStandIn = R"(echo "args: $*" >&2
for a in "$@"; do
  case $prev in --output) out=${a#pdf:};; --csv) csv=$a;; esac
  prev=$a
done
case "$*" in *--year\ 1901*) sleep 30;; *--year\ 1902*) sleep 1;; esac
case "$*" in *--year\ 1903*) printf '%%PDF-1.4 half' > "$out"; echo "No such period." >&2; exit 2;; esac
printf '%%PDF-1.4 stand-in\n' > "$out"
printf 'Kind,Location,Location Name,Group,Total\r\ngroup subtotal,1,Riverside,Trust,100.00\r\nlocation subtotal,1,Riverside,,100.00\r\n' > "$csv"
)";

// One ztdesk with its firm and data folder in a private temporary folder.
class DeskProcess {
 public:
  // `extra` may name files of the desk's private folder as "ROOT/...".
  explicit DeskProcess(std::vector<std::string> extra, bool stand_in,
                       const std::function<void(const fs::path&)>& prepare = nullptr) {
    // The process id keeps test programs running side by side apart, and the counter does the same
    // for several desks in one program. Anything an earlier process with the same id left behind
    // is removed first.
    root_ = fs::temp_directory_path() / ("zt_desk_http_" + std::to_string(getpid()) + "_" + std::to_string(++count_));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Runs before the desk is started, so files named in its arguments, such as a certificate and
    // its key, exist by then.
    if (prepare) prepare(root_);
    // `extra` is the constructor's own copy and is changed in place: "ROOT/key.pem" becomes the
    // full path of key.pem in this desk's folder. That has to happen before the arguments are
    // copied into `args`.
    for (std::string& e : extra)
      if (e.rfind("ROOT/", 0) == 0) e = (root_ / e.substr(5)).string();
    firm_ = root_ / "firm";
    // The firm must exist before the users are added, since their files go into its folder.
    std::string cmd = std::string(ZT_BIN_DIR) + "/ztutil demo " + firm_.string() + " > /dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    add_user("demo", "demo-password", {});
    // The refusal cases rely on exactly these rights: two reports and location 1. The user demo is
    // added without options and runs other reports and locations in the cases below; boss is the
    // administrator.
    add_user("clerk", "clerk-password", {"--reports", "pnsales,arcollect", "--locations", "1"});
    add_user("boss", "boss-password", {"--admin"});
    std::vector<std::string> args{std::string(ZT_BIN_DIR) + "/ztdesk", "--firm", firm_.string()};
    // With a Unix socket there is no port to listen on. Otherwise port 0 lets the system choose a
    // free one, which start() reads from the desk's own message.
    if (std::find(extra.begin(), extra.end(), "--socket") == extra.end())
      args.insert(args.end(), {"--listen", "127.0.0.1:0"});
    if (stand_in) {
      fs::create_directories(root_ / "programs");
      // The three scripts are the same program under different names. What one does depends on the
      // --year argument: 1901 sleeps 30 seconds, 1902 sleeps one, 1903 fails with half a PDF, and
      // other years succeed at once.
      for (const char* p : {"pnsales", "pnmerch", "arcollect"}) write_script(root_ / "programs" / p, kStandIn);
      args.insert(args.end(), {"--programs", (root_ / "programs").string()});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    start(args);
  }

  ~DeskProcess() {
    // The test matters: pid_ is -1 until the fork, and kill with -1 would signal every process
    // this user may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int st = 0;
      ::waitpid(pid_, &st, 0);
    }
    // The read end stays open until the desk has ended, so that a message written while it shuts
    // down does not meet a broken pipe. The folder is removed last, when the desk can no longer
    // write to it.
    if (err_fd_ >= 0) ::close(err_fd_);
    fs::remove_all(root_);
  }

  void add_user(const std::string& name, const std::string& password, std::vector<std::string> rights) {
    // The password goes through standard input, between single quotes of the shell, so a password
    // used here must not contain a single quote.
    std::string cmd = "echo '" + password + "' | ZTREST=" + firm_.string() + " " + ZT_BIN_DIR + "/ztdesk user add " +
                      name + " --firm " + firm_.string();
    for (const std::string& r : rights) cmd += " " + r;
    EXPECT_EQ(std::system((cmd + " 2> /dev/null").c_str()), 0) << cmd;
  }

  int port() const { return port_; }
  fs::path root() const { return root_; }
  fs::path firm() const { return firm_; }
  fs::path data() const { return firm_ / "desk"; }

 private:
  // Kept apart from the constructor because the ASSERT macros return from the function they stand
  // in, which GoogleTest allows only in functions returning void.
  void start(const std::vector<std::string>& args) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_ = ::fork();
    // The child sends its standard error into the pipe and sets the firm and a fixed clock in its
    // own environment only, so the test program's environment stays as it was.
    if (pid_ == 0) {
      ::dup2(fds[1], 2);
      ::close(fds[0]);
      ::close(fds[1]);
      ::setenv("ZTREST", firm_.c_str(), 1);
      ::setenv("ZTCLOCK", "1996-07-15 10:00", 1);
      // execv needs a list ended by a null pointer. The pointers refer to the strings of `args`,
      // which live until the program is replaced; should that fail, the child leaves with status
      // 127 and does not go on running the tests.
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    // The parent has closed its copy of the write end, so when the desk dies early the read
    // returns 0 and the loop ends.
    err_fd_ = fds[0];
    // "ztdesk: listening on http://127.0.0.1:PORT/"
    std::string seen;
    char buf[256];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::smatch m;
    // Matches the plain, TLS and Unix socket forms of the message. Group 2, the port, takes part
    // only in the first two.
    const std::regex re(R"(listening on (https?://127\.0\.0\.1:(\d+)/|unix:\S+))");
    while (!std::regex_search(seen, m, re) && std::chrono::steady_clock::now() < deadline) {
      ssize_t n = ::read(err_fd_, buf, sizeof buf);
      if (n <= 0) break;
      // The message may arrive in pieces, so the text is gathered and searched again as a whole.
      seen.append(buf, static_cast<size_t>(n));
    }
    ASSERT_TRUE(std::regex_search(seen, m, re)) << seen;
    // With a Unix socket port_ stays 0.
    if (m[2].matched) port_ = std::stoi(m[2]);
  }

  static inline int count_ = 0;
  fs::path root_, firm_;
  pid_t pid_ = -1;
  int err_fd_ = -1;
  int port_ = 0;
};

// A client with its own cookie (the session) and CSRF token.
class Browser {
 public:
  explicit Browser(int port) : client_("127.0.0.1", port) { client_.set_read_timeout(60); }

  httplib::Result login(const std::string& user, const std::string& password) {
    auto r = client_.Post("/api/login", json({{"user", user}, {"password", password}}).dump(), "application/json");
    // A refused login leaves the cookie and token of an earlier one in place.
    if (r && r->status == 200) {
      csrf_ = json::parse(r->body)["csrf"];
      std::string c = r->get_header_value("Set-Cookie");
      // Only the name=value part before the first ';' belongs in a Cookie header; the attributes
      // after it are instructions to the browser.
      cookie_ = c.substr(0, c.find(';'));
    }
    return r;
  }
  httplib::Result get(const std::string& path) { return client_.Get(path.c_str(), headers(false)); }
  httplib::Result post(const std::string& path, const json& body) { return post_raw(path, body.dump(), true); }
  // Lets a case send what post() cannot: broken JSON, another media type or no CSRF token.
  httplib::Result post_raw(const std::string& path, const std::string& body, bool with_csrf,
                           const std::string& type = "application/json") {
    return client_.Post(path.c_str(), headers(with_csrf), body, type.c_str());
  }
  // Returned by reference so that a case can put a wrong token in its place.
  std::string& csrf() { return csrf_; }

  // Submits a run and waits for its end; the run's JSON.
  json run(const json& request) {
    auto r = post("/api/runs", request);
    EXPECT_TRUE(r && r->status == 201) << (r ? r->body : "no answer");
    // EXPECT does not stop the case, so a refused run returns an empty value here and the caller's
    // check of the state fails in turn.
    if (!r || r->status != 201) return json();
    return wait(json::parse(r->body)["id"]);
  }
  json wait(const std::string& id) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Asks every 50 ms until the run is done or failed. After 120 seconds the last answer is
    // returned whatever its state, so the caller's own check reports it.
    for (;;) {
      auto r = get("/api/runs/" + id);
      json j = r ? json::parse(r->body) : json();
      if (j.value("state", "") == "done" || j.value("state", "") == "failed" ||
          std::chrono::steady_clock::now() > deadline)
        return j;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  httplib::Headers headers(bool with_csrf) {
    httplib::Headers h;
    if (!cookie_.empty()) h.emplace("Cookie", cookie_);
    if (with_csrf) h.emplace("X-CSRF-Token", csrf_);
    return h;
  }
  httplib::Client client_;
  std::string cookie_, csrf_;
};

class DeskHttp : public ::testing::Test {
 protected:
  // The whole suite shares this desk, so its run history and audit log carry over from one test to
  // the next. One run at a time makes the queue visible, and the limit of 3 seconds keeps the
  // timeout case short.
  static void SetUpTestSuite() { desk_ = new DeskProcess({"--max-runs", "1", "--time-limit", "3"}, true); }
  static void TearDownTestSuite() {
    delete desk_;
    desk_ = nullptr;
  }
  static DeskProcess* desk_;
};
DeskProcess* DeskHttp::desk_ = nullptr;

TEST_F(DeskHttp, WithoutASessionEveryReportAddressGoesToTheLogin) {
  Browser b(desk_->port());
  // The run ids have the right form but no run was started under them, so the answer must be the
  // redirect and not a "not found".
  for (const char* path : {"/", "/reports", "/report/pnsales", "/history", "/users",
                           "/runs/0123456789abcdef0123456789abcdef",
                           "/runs/0123456789abcdef0123456789abcdef/report.pdf"}) {
    auto r = b.get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 302) << path;
    // The path is compared as a string, since comparing two char pointers would compare addresses.
    // "/" leads to "/reports", which in turn leads to the login.
    EXPECT_EQ(r->get_header_value("Location"), path == std::string("/") ? "/reports" : "/login") << path;
  }
  for (const char* path : {"/api/reports", "/api/runs", "/api/session", "/api/users"}) {
    auto r = b.get(path);
    EXPECT_EQ(r->status, 401) << path;
  }
  auto r = b.post("/api/runs", {{"report", "pnsales"}, {"options", {{"month", "last"}}}});
  // This request also lacks a valid CSRF token. The 401 shows that the missing session is what
  // gets answered, not the token, which would give 403.
  EXPECT_EQ(r->status, 401);
  auto login = b.get("/login");
  EXPECT_EQ(login->status, 200);
  EXPECT_NE(login->body.find("<form id=\"login\""), std::string::npos);
  // Position 0 means that the policy begins with these two directives.
  EXPECT_EQ(login->get_header_value("Content-Security-Policy").find("default-src 'none'; script-src 'self'"), 0u);
  EXPECT_EQ(b.get("/static/app.js")->status, 200);
  // The dots must not lead out of /static to another page.
  EXPECT_EQ(b.get("/static/../users")->status, 404);
}

TEST_F(DeskHttp, LoginSetsAPrivateCookieAndPostsNeedItsCsrfToken) {
  Browser b(desk_->port());
  auto bad = b.login("demo", "wrong-password");
  EXPECT_EQ(bad->status, 401);
  EXPECT_FALSE(bad->has_header("Set-Cookie"));
  auto unknown = b.login("nobody", "demo-password");
  EXPECT_EQ(unknown->status, 401);
  EXPECT_EQ(unknown->body, bad->body) << "an unknown user is answered as a wrong password";
  auto r = b.login("demo", "demo-password");
  ASSERT_EQ(r->status, 200) << r->body;
  std::string cookie = r->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  // A browser does not send a Secure cookie back over plain HTTP, so with the attribute the
  // session would be lost.
  EXPECT_EQ(cookie.find("Secure"), std::string::npos) << "not over plain HTTP";
  // 64 hex digits stand for 32 bytes.
  EXPECT_EQ(b.csrf().size(), 64u);

  const json run = {{"report", "pnsales"}, {"options", {{"month", "last"}}}};
  EXPECT_EQ(b.post_raw("/api/runs", run.dump(), false)->status, 403) << "no CSRF token";
  std::string good = b.csrf();
  // The wrong token has the right length and valid digits, so a check of its form alone would let
  // it pass.
  b.csrf() = std::string(64, 'a');
  EXPECT_EQ(b.post("/api/runs", run)->status, 403) << "a wrong CSRF token";
  // With the good token back, the refusals that follow come from the media type and the body.
  b.csrf() = good;
  EXPECT_EQ(b.post_raw("/api/runs", "report=pnsales", true, "application/x-www-form-urlencoded")->status, 415)
      << "a plain form of another site";
  EXPECT_EQ(b.post_raw("/api/runs", "{\"report\": ", true)->status, 400) << "broken JSON";
  // Valid JSON, but an array where an object is expected.
  EXPECT_EQ(b.post_raw("/api/runs", "[1,2]", true)->status, 400);

  EXPECT_EQ(b.post("/api/logout", json::object())->status, 200);
  // The browser still sends its cookie, so the 401 shows that the session was ended on the desk's
  // side and not just forgotten by the client.
  EXPECT_EQ(b.get("/api/reports")->status, 401) << "the session has ended";
}

TEST_F(DeskHttp, AUserCannotRunBeyondTheirRightsNorSeeOthersRuns) {
  Browser clerk(desk_->port()), demo(desk_->port()), boss(desk_->port());
  ASSERT_EQ(clerk.login("clerk", "clerk-password")->status, 200);
  ASSERT_EQ(demo.login("demo", "demo-password")->status, 200);
  ASSERT_EQ(boss.login("boss", "boss-password")->status, 200);

  json reports = json::parse(clerk.get("/api/reports")->body)["reports"];
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0]["name"], "pnsales");
  EXPECT_EQ(reports[0]["locations"].size(), 1u) << "only the locations the clerk may run";
  EXPECT_EQ(reports[0]["locations"][0]["name"], "Riverside Funeral Home");
  EXPECT_EQ(reports[0]["all_locations"], false);

  // The expected statuses fall into two kinds. 403 answers a well-formed request beyond the
  // clerk's rights, including one that names no location and so means all of them. 400 answers a
  // malformed one: an unknown report, a value with characters that do not belong there or of
  // excessive length, or a key that is not an option, such as "output" or "user".
  struct Case {
    json request;
    int status;
  } cases[] = {
      {{{"report", "pnsales"}, {"options", {{"year", "1995"}, {"location", 2}}}}, 403},
      {{{"report", "pnsales"}, {"options", {{"year", "1995"}, {"location", "all"}}}}, 403},
      {{{"report", "pnsales"}, {"options", {{"year", "1995"}}}}, 403},  // all locations by default
      {{{"report", "pnmerch"}, {"options", {{"year", "1995"}, {"location", 1}}}}, 403},
      {{{"report", "arcollect"}, {"options", {{"location", 2}}}}, 403},
      {{{"report", "../bin/sh"}, {"options", json::object()}}, 400},
      {{{"report", "pnsales"}, {"options", {{"year", "1995"}, {"location", "1/../2"}}}}, 400},
      {{{"report", "pnsales"}, {"options", {{"year", "1995\n--output=|sh"}, {"location", 1}}}}, 400},
      {{{"report", "pnsales"}, {"options", {{"year", "1995'\""}, {"location", 1}}}}, 400},
      {{{"report", "pnsales"}, {"options", {{"month", std::string(20000, '9')}, {"location", 1}}}}, 400},
      {{{"report", "pnsales"}, {"options", {{"year", "1995"}, {"location", 1}, {"output", "/tmp/x"}}}}, 400},
      {{{"report", "pnsales"}, {"options", {{"year", "1995"}, {"location", 1}}}, {"user", "demo"}}, 400},
  };
  // Each request goes out with the clerk's valid session and token, so the status can come only
  // from the check of the request itself.
  for (const Case& c : cases) {
    auto r = clerk.post("/api/runs", c.request);
    EXPECT_EQ(r->status, c.status) << c.request.dump().substr(0, 100) << " " << r->body;
  }
  // 100,000 characters exceed the 65,536 bytes a body may have. The 20,000 characters in the table
  // above fit, so that case gets as far as the check of the option and ends in 400.
  auto huge = clerk.post("/api/runs", {{"report", "pnsales"}, {"options", {{"month", std::string(100000, 'x')}}}});
  EXPECT_EQ(huge->status, 413) << "a body beyond 64 KiB";

  // The counterpart to the refusals: the same user, within the same rights, gets a finished run.
  json mine = clerk.run({{"report", "pnsales"}, {"options", {{"year", "1995"}, {"location", 1}}}});
  EXPECT_EQ(mine["state"], "done") << mine.dump();
  json theirs = demo.run({{"report", "pnsales"}, {"options", {{"year", "1995"}, {"location", 2}}}});
  ASSERT_EQ(theirs["state"], "done") << theirs.dump();
  const std::string id = theirs["id"];
  // 404 and not 403, so the answer does not tell the clerk that a run with this id exists.
  EXPECT_EQ(clerk.get("/api/runs/" + id)->status, 404);
  for (const char* doc : {"/report.pdf", "/report.csv", "/chart.svg"}) {
    EXPECT_EQ(clerk.get("/runs/" + id + doc)->status, 404) << doc;
    EXPECT_EQ(demo.get("/runs/" + id + doc)->status, 200) << doc;
    EXPECT_EQ(boss.get("/runs/" + id + doc)->status, 200) << doc << ": the administrator sees every run";
  }
  EXPECT_EQ(clerk.get("/runs/" + id + "/messages.txt")->status, 404);
  // Asked by the run's owner, so the refusal is about the path and not about rights.
  EXPECT_EQ(demo.get("/runs/" + id + "/../../users")->status, 404);
  json history = json::parse(clerk.get("/api/runs")->body)["runs"];
  for (const json& r : history) EXPECT_EQ(r["user"], "clerk");
  EXPECT_EQ(clerk.get("/api/users")->status, 403);
  json users = json::parse(boss.get("/api/users")->body);
  EXPECT_EQ(users["users"].size(), 3u);
  // The name of the password hash must not appear anywhere in the list, not even for the
  // administrator.
  EXPECT_EQ(users.dump().find("argon2"), std::string::npos);

  // The log names every refusal on one line of its own.
  std::string audit = slurp(desk_->data() / "audit.log");
  EXPECT_NE(audit.find("refused user=clerk report=pnmerch why=report"), std::string::npos) << audit;
  EXPECT_NE(audit.find("refused user=clerk report=pnsales why=location location=2"), std::string::npos);
  // Each line must be a time, an event and name=value pairs without blanks. A line feed written
  // raw, such as the one in the year of a refused request above, would leave a line that does not
  // match.
  std::istringstream lines(audit);
  for (std::string line; std::getline(lines, line);)
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ [a-z-]+( [a-z]+=\S*)*)"))) << line;
}

TEST_F(DeskHttp, AFloodOfFailedLoginsIsSlowedEvenForTheRightPassword) {
  Browser b(desk_->port());
  int refused = 0, slowed = 0;
  for (int i = 0; i < 8; ++i) {
    int s = b.login("boss", "guess-" + std::to_string(i))->status;
    // A comparison adds 1 when it holds. Of the eight guesses the first three are answered 401 and
    // the other five 429.
    refused += s == 401;
    slowed += s == 429;
  }
  EXPECT_EQ(refused, 3);
  EXPECT_EQ(slowed, 5);
  auto r = b.login("boss", "boss-password");
  // During the wait even the right password gets 429; any other answer would tell a guesser that
  // this was the one.
  EXPECT_EQ(r->status, 429);
  EXPECT_FALSE(r->get_header_value("Retry-After").empty());
  // Slightly more than a second, after which the desk is expected to look at passwords for this
  // user again.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(b.login("boss", "boss-password")->status, 200) << "after the wait the right password counts";
}

TEST_F(DeskHttp, RunsBeyondTheLimitWaitAndALongRunIsStopped) {
  Browser b(desk_->port());
  ASSERT_EQ(b.login("demo", "demo-password")->status, 200);
  // The desk runs one report at a time: the second waits for the first.
  auto first = b.post("/api/runs", {{"report", "pnsales"}, {"options", {{"year", "1902"}}}});
  auto second = b.post("/api/runs", {{"report", "pnmerch"}, {"options", {{"year", "1995"}}}});
  ASSERT_EQ(first->status, 201);
  ASSERT_EQ(second->status, 201);
  const std::string id1 = json::parse(first->body)["id"], id2 = json::parse(second->body)["id"];
  // The first script sleeps for one second, so after 300 ms it is still running and the second
  // must be waiting. The pause has to stay well under that second.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(json::parse(b.get("/api/runs/" + id1)->body)["state"], "running");
  EXPECT_EQ(json::parse(b.get("/api/runs/" + id2)->body)["state"], "queued");
  EXPECT_EQ(b.wait(id1)["state"], "done");
  json done = b.wait(id2);
  EXPECT_EQ(done["state"], "done");
  EXPECT_EQ(done["exit_status"], 0);
  EXPECT_EQ(done["documents"]["pdf"], "/runs/" + id2 + "/report.pdf");
  // The script prints its arguments to standard error, and the desk returns that text as the run's
  // message. This lets the case check the exact command line.
  std::string args = done["message"];
  // Position 0 means that the message begins with this text. The request named only the year; the
  // location, --detail and the two --no- options are filled in by the desk.
  EXPECT_EQ(args.find("args: --location all --year 1995 --detail --no-statistics --no-create-missing --output pdf:" +
                      desk_->data().string() + "/runs/" + id2 + "/report.pdf --csv "),
            0u)
      << args;
  auto chart = b.get(done["documents"]["chart"].get<std::string>());
  EXPECT_EQ(chart->get_header_value("Content-Type"), "image/svg+xml");
  // The chart is drawn from the CSV the script wrote, whose single location is Riverside.
  EXPECT_NE(chart->body.find("Riverside"), std::string::npos);
  auto csv = b.get(done["documents"]["csv"].get<std::string>());
  EXPECT_NE(csv->get_header_value("Content-Disposition").find("attachment"), std::string::npos);

  // Beyond the time limit (3 s) the run is stopped and keeps nothing.
  json slow = b.run({{"report", "pnsales"}, {"options", {{"year", "1901"}}}});
  // The script for this year sleeps for 30 seconds, ten times the limit, so it cannot end by
  // itself first.
  EXPECT_EQ(slow["state"], "failed");
  EXPECT_NE(slow["message"].get<std::string>().find("time limit of 3 seconds"), std::string::npos) << slow.dump();
  EXPECT_TRUE(slow["documents"].empty());

  // A failing program's message is shown, its half-written PDF removed.
  json bad = b.run({{"report", "pnsales"}, {"options", {{"year", "1903"}}}});
  EXPECT_EQ(bad["state"], "failed");
  // The script's own exit status comes through unchanged.
  EXPECT_EQ(bad["exit_status"], 2);
  EXPECT_NE(bad["message"].get<std::string>().find("No such period."), std::string::npos);
  EXPECT_TRUE(bad["documents"].empty());
  const std::string bad_id = bad["id"];
  // The file must be gone from the disk as well as from the list of documents, and its address
  // must answer 404.
  EXPECT_FALSE(fs::exists(desk_->data() / "runs" / bad_id / "report.pdf"));
  EXPECT_EQ(b.get("/runs/" + bad_id + "/report.pdf")->status, 404);
}

// The real report programs through the desk, on the demo firm.
class DeskReports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { desk_ = new DeskProcess({"--max-runs", "4"}, false); }
  static void TearDownTestSuite() {
    delete desk_;
    desk_ = nullptr;
  }
  static DeskProcess* desk_;
};
DeskProcess* DeskReports::desk_ = nullptr;

// Splits at blanks and line ends, so two texts that differ only in spacing give the same list.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST_F(DeskReports, EachReportRunsAndGivesItsPdfCsvAndChart) {
  Browser b(desk_->port());
  ASSERT_EQ(b.login("demo", "demo-password")->status, 200);
  // in_chart is text that must appear in the chart: a location's name for the sales reports, the
  // closing total for arcollect.
  struct Case {
    const char* report;
    json options;
    const char* in_chart;
  } cases[] = {
      {"pnsales", {{"quarter", "1995-Q3"}}, "Riverside Funeral Home"},
      {"pnmerch", {{"year", "1995"}, {"summary", true}}, "Riverside Funeral Home"},
      {"pnservice", {{"year", "1996"}, {"location", 2}}, "Piedmont Chapel"},
      {"vestrasales", {{"year", "1995"}, {"ar", true}}, "Riverside Funeral Home"},
      {"cashadv", {{"from", "1995-01-01"}, {"to", "1996-06-30"}}, "Lakeshore Memorial Chapel"},
      {"srvincome", {{"year", "1995"}, {"statistics", true}}, "Riverside Funeral Home"},
      {"arcollect", json::object(), "Total for firm"},
  };
  // All at once: four run, the others wait their turn.
  std::vector<std::string> ids;
  // Each run is submitted before the first wait. Seven runs with four places force three of them
  // to queue.
  for (const Case& c : cases) {
    auto r = b.post("/api/runs", {{"report", c.report}, {"options", c.options}});
    ASSERT_EQ(r->status, 201) << c.report << " " << r->body;
    ids.push_back(json::parse(r->body)["id"]);
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.report);
    json run = b.wait(ids[i]);
    ASSERT_EQ(run["state"], "done") << run.dump();
    EXPECT_EQ(run["exit_status"], 0);
    auto pdf = b.get(run["documents"]["pdf"].get<std::string>());
    EXPECT_EQ(pdf->get_header_value("Content-Type"), "application/pdf");
    EXPECT_EQ(pdf->body.rfind("%PDF-", 0), 0u);
    auto csv = b.get(run["documents"]["csv"].get<std::string>());
    // The header must begin with the Kind column, by which chart_bars picks its rows.
    EXPECT_EQ(csv->body.rfind("Kind,", 0), 0u) << csv->body.substr(0, 100);
    auto chart = b.get(run["documents"]["chart"].get<std::string>());
    EXPECT_NE(chart->body.find("<svg"), std::string::npos);
    EXPECT_NE(chart->body.find(c.in_chart), std::string::npos) << chart->body.substr(0, 2000);
  }
}

TEST_F(DeskReports, PnsalesPdfHasTheWordsOfTheCommandLineRun) {
  Browser b(desk_->port());
  ASSERT_EQ(b.login("demo", "demo-password")->status, 200);
  json run = b.run({{"report", "pnsales"}, {"options", {{"quarter", "1995-Q3"}, {"location", "all"}, {"detail", true}}}});
  ASSERT_EQ(run["state"], "done") << run.dump();
  const fs::path pdf = desk_->root() / "desk.pdf", text = desk_->root() / "cli.txt";
  std::ofstream(pdf, std::ios::binary) << b.get(run["documents"]["pdf"].get<std::string>())->body;
  // The command line run must match the desk's in every respect that shows in print: the same
  // firm, the same fixed clock and the same options, written out here where the desk fills them
  // in.
  std::string cmd = "cd '" + desk_->firm().string() + "' && ZTREST='" + desk_->firm().string() +
                    "' ZTCLOCK='1996-07-15 10:00' " + ZT_BIN_DIR +
                    "/pnsales --location all --quarter 1995-Q3 --detail --no-statistics --output 'text:" +
                    text.string() + "' 2> /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  // pdftotext must be installed. Its -layout option keeps the text in the order it has on the
  // page, which the comparison of words in sequence needs.
  const std::string to_text = "pdftotext -layout '" + pdf.string() + "' '" + (desk_->root() / "desk.txt").string() + "'";
  ASSERT_EQ(std::system(to_text.c_str()), 0);
  std::vector<std::string> desk_words = words(slurp(desk_->root() / "desk.txt"));
  // Guards the next line: two empty texts would be equal too.
  EXPECT_GT(desk_words.size(), 100u);
  EXPECT_EQ(desk_words, words(slurp(text)));
}

TEST_F(DeskReports, APeriodWithNothingToPrintSaysSo) {
  Browser b(desk_->port());
  ASSERT_EQ(b.login("demo", "demo-password")->status, 200);
  json run = b.run({{"report", "pnsales"}, {"options", {{"year", "2010"}}}});
  EXPECT_EQ(run["state"], "done") << run.dump();
  // Finding no records is not a failure; the run ends as done with status 0 and the message says
  // why there is nothing to see.
  EXPECT_EQ(run["exit_status"], 0);
  EXPECT_NE(run["message"].get<std::string>().find("No records were found to print."), std::string::npos);
}

// A whole answer to one request sent over the Unix socket.
std::string ask_socket(const std::string& path, const std::string& request) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  // At most one byte less than the array is copied and the structure starts zeroed, so the path
  // always ends in a null byte.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
    char buf[4096];
    // Reads until the desk closes the connection, so each request must ask for "Connection:
    // close"; otherwise this would wait for as long as the connection is kept open.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return answer;
}

TEST(DeskListening, OverTlsTheCookieIsSecure) {
  // The certificate is made in the callback because the private folder exists only once the
  // constructor has begun, while the desk needs both files when it starts.
  DeskProcess desk({"--tls-cert", "ROOT/cert.pem", "--tls-key", "ROOT/key.pem"}, true, [](const fs::path& root) {
    std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
                      (root / "key.pem").string() + "' -out '" + (root / "cert.pem").string() + "' 2> /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "openssl could not make a certificate";
  });
  httplib::SSLClient tls("127.0.0.1", desk.port());
  // The certificate is self-signed, so verification would refuse it.
  tls.enable_server_certificate_verification(false);
  auto r = tls.Post("/api/login", R"({"user":"demo","password":"demo-password"})", "application/json");
  ASSERT_TRUE(r) << "no answer over TLS";
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(r->get_header_value("Set-Cookie").find("; Secure"), std::string::npos);
  httplib::Client plain("127.0.0.1", desk.port());
  auto p = plain.Get("/login");
  // Either outcome passes, a broken connection or an answer other than 200, as long as the page is
  // not served without TLS.
  EXPECT_TRUE(!p || p->status != 200) << "plain HTTP on the TLS port";
}

TEST(DeskListening, OnAUnixSocketForAReverseProxy) {
  DeskProcess desk({"--socket", "ROOT/desk.sock"}, true);
  const std::string sock = (desk.root() / "desk.sock").string();
  struct stat st {};
  ASSERT_EQ(::stat(sock.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // Owner and group may read and write, others nothing, so the proxy has to run under the desk's
  // user or in its group.
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  std::string page = ask_socket(sock, "GET /login HTTP/1.1\r\nHost: desk\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page.substr(0, 200);
  const std::string body = R"({"user":"demo","password":"demo-password"})";
  // The length is computed from the body, because a wrong one would make the desk wait for more
  // bytes or cut the JSON short.
  std::string login = ask_socket(sock, "POST /api/login HTTP/1.1\r\nHost: desk\r\nConnection: close\r\n"
                                       "Content-Type: application/json\r\nX-Forwarded-For: 10.1.2.3\r\n"
                                       "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_EQ(login.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << login.substr(0, 200);
  EXPECT_NE(slurp(desk.data() / "audit.log").find("login user=demo address=10.1.2.3"), std::string::npos)
      << "behind the proxy the client's address is the proxy's X-Forwarded-For";
}

// ztdesk user ...: the password from standard input, exit statuses, the
// audit log.
TEST(DeskUsers, AddChangeListAndRemoveFromTheCommandLine) {
  // No desk is started here, and the firm is an empty folder: managing users needs neither a
  // running server nor the demo data.
  const fs::path root = fs::temp_directory_path() / ("zt_desk_users_cli_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "firm");
  const std::string desk = std::string(ZT_BIN_DIR) + "/ztdesk";
  // The input goes through the shell's printf, so it must contain no '%' or single quote. Both
  // output streams land in "out", which each call overwrites, so it has to be read before the next
  // one.
  auto run = [&](const std::string& input, const std::string& args) {
    std::string cmd = "printf '" + input + "' | " + desk + " user " + args + " --firm '" + (root / "firm").string() +
                      "' > '" + (root / "out").string() + "' 2>&1";
    int st = std::system(cmd.c_str());
    // -1 marks a command that was ended by a signal, which no expected status equals.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  EXPECT_EQ(run("long-enough\n", "add mary --reports pnsales,arcollect --locations 1,3"), 0) << slurp(root / "out");
  // Status 1 means the command was understood but could not be carried out, as for a name already
  // taken or a password too short. Status 2 below stands for arguments that are wrong in
  // themselves: a capital in the name, an unknown report, location 0 or an unknown option.
  EXPECT_EQ(run("long-enough\n", "add mary"), 1) << "already there";
  EXPECT_EQ(run("short\n", "add john"), 1);
  EXPECT_NE(slurp(root / "out").find("8 to 1024 characters"), std::string::npos);
  EXPECT_EQ(run("long-enough\n", "add John"), 2);
  EXPECT_EQ(run("long-enough\n", "add john --reports pnsales,../../bin/sh"), 2);
  EXPECT_EQ(run("long-enough\n", "add john --locations 0"), 2);
  EXPECT_EQ(run("long-enough\n", "add john --bogus"), 2);
  EXPECT_EQ(run("", "list"), 0);
  // The reports come back in alphabetical order although they were given the other way round. John
  // is absent, so none of the refused commands left a user behind.
  EXPECT_EQ(slurp(root / "out"), "mary\treports=arcollect,pnsales\tlocations=1,3\n");
  const std::string before = slurp(root / "firm/desk/users");
  EXPECT_EQ(run("another-password\n", "passwd mary"), 0);
  const std::string after = slurp(root / "firm/desk/users");
  // The stored text must change with the password and must not contain it in readable form.
  EXPECT_NE(before, after);
  EXPECT_EQ(after.find("another-password"), std::string::npos);
  EXPECT_EQ(run("long-enough\n", "passwd nobody"), 1);
  EXPECT_EQ(run("", "remove mary"), 0);
  // A second removal finds no such user and ends with 1.
  EXPECT_EQ(run("", "remove mary"), 1);
  EXPECT_EQ(run("", "list"), 0);
  EXPECT_EQ(slurp(root / "out"), "");
  const std::string audit = slurp(root / "firm/desk/audit.log");
  // The blank after the name makes sure that the name ends there and that another field follows
  // it.
  for (const char* e : {" user-add user=mary ", " user-passwd user=mary ", " user-remove user=mary "})
    EXPECT_NE(audit.find(e), std::string::npos) << e << " in " << audit;
  fs::remove_all(root);
}

}  // namespace
}  // namespace zt::desk
