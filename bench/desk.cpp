// The report desk against the command line: a pnsales run (a quarter of
// the demo firm, to a PDF and a CSV) through the desk's API, from the
// request to the answer that it is done, beside the same run started from
// the command line; ten users running reports at once (the run limit set
// to ten, so none waits) beside a run alone; and the time the desk takes
// to serve the login page and the report list (absolute, on this machine).
//
// Usage: bench_desk [BIN_DIR]   (default: the build's bin folder)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int run_program(const std::vector<std::string>& args, const std::string& cwd) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

class Session {
 public:
  explicit Session(int port) : client_("127.0.0.1", port) {
    auto r = client_.Post("/api/login", R"({"user":"bench","password":"bench-password"})", "application/json");
    if (!r || r->status != 200) {
      std::fprintf(stderr, "bench_desk: login failed\n");
      std::exit(1);
    }
    csrf_ = json::parse(r->body)["csrf"];
    std::string c = r->get_header_value("Set-Cookie");
    headers_ = {{"Cookie", c.substr(0, c.find(';'))}};
  }
  // Seconds from the request to the answer "done".
  double run(const json& request) {
    auto t0 = Clock::now();
    httplib::Headers h = headers_;
    h.emplace("X-CSRF-Token", csrf_);
    auto r = client_.Post("/api/runs", h, request.dump(), "application/json");
    if (!r || r->status != 201) {
      std::fprintf(stderr, "bench_desk: run refused: %s\n", r ? r->body.c_str() : "no answer");
      std::exit(1);
    }
    const std::string path = "/api/runs/" + json::parse(r->body)["id"].get<std::string>();
    for (;;) {
      auto s = client_.Get(path.c_str(), headers_);
      std::string state = s ? json::parse(s->body).value("state", "") : "";
      if (state == "done") return seconds_since(t0);
      if (state == "failed" || state.empty()) {
        std::fprintf(stderr, "bench_desk: the run failed: %s\n", s ? s->body.c_str() : "");
        std::exit(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  double get(const char* path) {
    auto t0 = Clock::now();
    auto r = client_.Get(path, headers_);
    if (!r || r->status != 200) std::exit(1);
    return seconds_since(t0);
  }

 private:
  httplib::Client client_;
  httplib::Headers headers_;
  std::string csrf_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string bin = fs::absolute(argc > 1 ? argv[1] : ZT_BIN_DIR).string();
  const fs::path work = fs::temp_directory_path() / ("zt_bench_desk_" + std::to_string(getpid()));
  const std::string firm = (work / "firm").string();
  fs::create_directories(work);
  setenv("ZTREST", firm.c_str(), 1);
  setenv("ZTCLOCK", "1996-07-15 10:00", 1);
  if (run_program({bin + "/ztutil", "demo", firm}, work.string()) != 0) return 1;
  std::string add = "echo bench-password | " + bin + "/ztdesk user add bench --firm " + firm + " 2>/dev/null";
  if (std::system(add.c_str()) != 0) return 1;

  // The desk.
  int fds[2];
  if (pipe(fds) != 0) return 1;
  pid_t desk = fork();
  if (desk == 0) {
    dup2(fds[1], 2);
    execl((bin + "/ztdesk").c_str(), "ztdesk", "--firm", firm.c_str(), "--listen", "127.0.0.1:0", "--max-runs", "10",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string seen;
  std::smatch m;
  const std::regex re(R"(127\.0\.0\.1:(\d+)/)");
  char buf[256];
  while (!std::regex_search(seen, m, re)) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) return 1;
    seen.append(buf, static_cast<size_t>(n));
  }
  const int port = std::stoi(m[1]);
  const json request = {{"report", "pnsales"},
                        {"options", {{"location", "all"}, {"quarter", "1995-Q3"}, {"detail", true}}}};
  Session one(port);
  // Command-line and desk runs taken in turn, so that both see the same
  // load of the machine.
  const int kRuns = 11;
  std::vector<double> alone, through;
  for (int i = 0; i < kRuns; ++i) {
    auto t0 = Clock::now();
    int rc = run_program({bin + "/pnsales", "--location", "all", "--quarter", "1995-Q3", "--detail", "--no-statistics",
                          "--output", "pdf:" + (work / "cli.pdf").string(), "--csv", (work / "cli.csv").string()},
                         firm);
    if (rc != 0) {
      std::fprintf(stderr, "bench_desk: pnsales from the command line ended with %d\n", rc);
      return 1;
    }
    alone.push_back(seconds_since(t0));
    through.push_back(one.run(request));
  }
  const double cli = median(alone), via = median(through);
  std::printf("pnsales 1995-Q3 from the command line: %.1f ms (median of %d)\n", cli * 1e3, kRuns);
  std::printf("pnsales 1995-Q3 through the desk:      %.1f ms (median of %d), ratio %.2f (target at most 1.2)\n",
              via * 1e3, kRuns, via / cli);

  // Ten users at once.
  std::vector<Session> users;
  for (int i = 0; i < 10; ++i) users.emplace_back(port);
  std::vector<double> each(10);
  std::vector<std::thread> threads;
  for (int i = 0; i < 10; ++i) threads.emplace_back([&, i] { each[i] = users[i].run(request); });
  for (std::thread& t : threads) t.join();
  const double worst = *std::max_element(each.begin(), each.end());
  std::printf("ten users at once: all 10 done, median %.1f ms, slowest %.1f ms, %.2f times a desk run alone "
              "(target at most 1.5)\n",
              median(each) * 1e3, worst * 1e3, worst / via);

  // The same ten runs started from the command line at once, for the
  // machine's own share of the slowdown.
  std::vector<double> cli_each(10);
  threads.clear();
  for (int i = 0; i < 10; ++i) {
    threads.emplace_back([&, i] {
      auto t0 = Clock::now();
      const std::string out = (work / ("cli" + std::to_string(i))).string();
      run_program({bin + "/pnsales", "--location", "all", "--quarter", "1995-Q3", "--detail", "--no-statistics",
                   "--output", "pdf:" + out + ".pdf", "--csv", out + ".csv"},
                  firm);
      cli_each[i] = seconds_since(t0);
    });
  }
  for (std::thread& t : threads) t.join();
  const double cli_worst = *std::max_element(cli_each.begin(), cli_each.end());
  std::printf("ten command-line runs at once (for comparison): median %.1f ms, slowest %.1f ms, %.2f times one alone\n",
              median(cli_each) * 1e3, cli_worst * 1e3, cli_worst / cli);

  // The login page and the report list.
  httplib::Client anonymous("127.0.0.1", port);
  std::vector<double> login, list;
  for (int i = 0; i < 300; ++i) {
    auto t0 = Clock::now();
    auto r = anonymous.Get("/login");
    if (!r || r->status != 200) return 1;
    login.push_back(seconds_since(t0));
    list.push_back(one.get("/api/reports"));
  }
  std::printf("login page: %.2f ms median of 300 (absolute, this machine; target under 5 ms)\n", median(login) * 1e3);
  std::printf("report list (/api/reports): %.2f ms median of 300 (absolute, this machine; target under 5 ms)\n",
              median(list) * 1e3);
  kill(desk, SIGTERM);
  int st = 0;
  waitpid(desk, &st, 0);
  fs::remove_all(work);
  return 0;
}
