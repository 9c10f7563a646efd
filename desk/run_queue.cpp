/*
 * Runs report programs as child processes of a fixed set of worker threads and keeps a record of
 * each run in memory and in its folder. submit() writes the record and puts the id in waiting_;
 * worker() takes it out, execute() starts the program and waits for it, and finish() looks at the
 * documents, draws the chart, saves the record and tells on_end. Once the workers run, mutex_
 * guards runs_, waiting_, children_ and stopping_; it is released before a child is waited for or
 * on_end is called. stop() sets stopping_, which is not cleared again.
 */
#include "desk/run_queue.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "desk/chart.h"
#include "desk/desk_files.h"

// POSIX leaves it to the program to declare this variable; execute() copies the child's
// environment from it.
extern char** environ;

namespace zt::desk {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// In the order of RunState, because the position is the value: "done" at index 2 is kDone.
// run_state_name() and from_json() both rely on it, so a new state goes into both lists at the
// same place.
constexpr const char* kStates[] = {"queued", "running", "done", "failed"};

// Test-interface and output settings that must not reach a desk run: the
// desk gives every run its own outputs, and a run never reads keys.
bool passed_to_runs(const char* entry) {
  // The "=" is part of each name, so only exactly these variables are held back, not longer names
  // that begin alike.
  for (const char* name : {"ZTKEYS=", "ZTSCREEN=", "ZTCSV=", "ZTLPT1=", "ZTLPT2=", "ZTLPT3="})
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return false;
  return true;
}

// The program's standard error, for the run's message: at most the last
// 4000 bytes, blank lines removed.
std::string message_of(const std::string& path) {
  std::string text;
  if (!read_file(path, &text)) return std::string();
  // Keeps the end, where a program's last words are: of 5000 bytes the first 1000 go and "..."
  // marks the cut.
  if (text.size() > 4000) text = "..." + text.substr(text.size() - 4000);
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.find_first_not_of(" \t\r") != std::string::npos) {
      if (!out.empty()) out += "\n";
      out += line;
    }
    // When the last line has no line break, end is the size of the text, so start passes it and
    // the loop ends.
    start = end + 1;
  }
  return out;
}

// Called by number, so no library wrapper is needed. Where the kernel refuses, the answer is -1
// and wait_until() sleeps in short steps instead.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Waits until the child ends or `deadline` passes; true when it ended (its
// status in *status).
bool wait_until(pid_t pid, int pidfd, std::chrono::steady_clock::time_point deadline, int* status) {
  for (;;) {
    // WNOHANG answers 0 while the child still runs. Asking before looking at the clock means a
    // child that ended just at the deadline still counts as ended.
    pid_t r = ::waitpid(pid, status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) {
      *status = 0;
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // At most a second per turn, so waitpid is asked again regularly. With a pidfd, poll returns
    // as soon as the child ends; without one, each sleep is at most 10 ms.
    int ms = static_cast<int>(std::min<long long>(left.count(), 1000));
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, ms);
    } else {
      ::usleep(static_cast<useconds_t>(std::min(ms, 10)) * 1000);
    }
  }
}

}  // namespace

const char* run_state_name(RunState s) { return kStates[static_cast<int>(s)]; }

// The keys must stay those that from_json() reads, since a record lacking one is rejected there.
// args is left out, so a run read back from disk cannot be started again.
json RunRecord::to_json() const {
  return {{"id", id},
          {"user", user},
          {"report", report},
          {"options", options},
          {"location", location},
          {"state", run_state_name(state)},
          {"exit_status", exit_status},
          {"message", message},
          {"queued_at", queued_at},
          {"started_at", started_at},
          {"ended_at", ended_at},
          {"pdf", has_pdf},
          {"csv", has_csv},
          {"chart", has_chart}};
}

// Fills a local record and moves it out only when everything was read, so *out is untouched on
// false. A missing key or a wrong type throws a json::exception, which ends as false too.
bool RunRecord::from_json(const json& j, RunRecord* out) {
  try {
    RunRecord r;
    r.id = j.at("id").get<std::string>();
    r.user = j.at("user").get<std::string>();
    r.report = j.at("report").get<std::string>();
    r.options = j.at("options");
    r.location = j.at("location").get<int>();
    std::string state = j.at("state").get<std::string>();
    auto it = std::find(std::begin(kStates), std::end(kStates), state);
    if (it == std::end(kStates) || !is_hex_id(r.id, 32)) return false;
    r.state = static_cast<RunState>(it - std::begin(kStates));
    r.exit_status = j.at("exit_status").get<int>();
    r.message = j.at("message").get<std::string>();
    r.queued_at = j.at("queued_at").get<std::time_t>();
    r.started_at = j.at("started_at").get<std::time_t>();
    r.ended_at = j.at("ended_at").get<std::time_t>();
    r.has_pdf = j.at("pdf").get<bool>();
    r.has_csv = j.at("csv").get<bool>();
    r.has_chart = j.at("chart").get<bool>();
    *out = std::move(r);
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

RunQueue::RunQueue(RunQueueConfig config) : config_(std::move(config)) {}

// The threads must be joined before the members go: destroying a std::thread that is still
// joinable terminates the process.
RunQueue::~RunQueue() { stop(); }

std::string RunQueue::run_dir(const std::string& id) const { return config_.data_dir + "/runs/" + id; }

bool RunQueue::start(std::string* error) {
  if (!ensure_private_dir(config_.data_dir + "/runs", error)) return false;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(config_.data_dir + "/runs", ec)) {
    std::string id = entry.path().filename().string();
    std::string text;
    RunRecord r;
    if (!is_hex_id(id, 32) || !read_file(entry.path().string() + "/run.json", &text)) continue;
    json j = json::parse(text, nullptr, false);
    // The id inside must match the folder's name, because the name becomes the key in runs_ and
    // every later path is built from it.
    if (j.is_discarded() || !RunRecord::from_json(j, &r) || r.id != id) continue;
    if (r.state == RunState::kQueued || r.state == RunState::kRunning) {
      r.state = RunState::kFailed;
      r.message = "The desk stopped before the run ended.";
      r.ended_at = std::time(nullptr);
      r.has_pdf = r.has_csv = r.has_chart = false;
      for (const char* f : {"/report.pdf", "/report.csv", "/chart.svg"}) ::unlink((run_dir(id) + f).c_str());
      save(r, true);
    }
    runs_[id] = r;
  }
  purge_old();
  // At least one worker even when max_runs is 0 or less; otherwise submitted runs would wait
  // forever.
  for (int i = 0; i < std::max(config_.max_runs, 1); ++i) workers_.emplace_back([this] { worker(); });
  return true;
}

std::string RunQueue::submit(const RunChoices& choices, const std::string& user, std::string* error) {
  // A desk that runs for months still keeps runs only for keep_days.
  bool purge;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    purge = std::time(nullptr) - last_purge_ >= 3600;
  }
  // Called after the lock is released, because purge_old() takes the same mutex and a std::mutex
  // cannot be locked twice by one thread.
  if (purge) purge_old();
  RunRecord r;
  r.id = random_id();
  r.user = user;
  r.report = choices.report;
  r.options = choices.options;
  r.location = choices.location;
  r.queued_at = std::time(nullptr);
  r.args = choices.args;
  if (!ensure_private_dir(run_dir(r.id), error)) return std::string();
  // Synced only at the end: a record lost before it would only be failed
  // at the next start anyway.
  save(r, false);
  {
    // Record and id go in together, so a worker that takes the id finds its record. The file was
    // written before this, so that write cannot overwrite what the worker saves at the end.
    std::lock_guard<std::mutex> lock(mutex_);
    runs_[r.id] = r;
    waiting_.push_back(r.id);
  }
  wake_.notify_one();
  return r.id;
}

std::optional<RunRecord> RunQueue::find(const std::string& id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = runs_.find(id);
  if (it == runs_.end()) return std::nullopt;
  // A copy, since a worker may change or a purge erase the entry once the lock is released.
  return it->second;
}

std::vector<RunRecord> RunQueue::list() const {
  std::vector<RunRecord> out;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [id, r] : runs_) out.push_back(r);
  }
  // Times are whole seconds, so runs queued in the same second are ordered by id to keep the list
  // the same from call to call.
  std::sort(out.begin(), out.end(), [](const RunRecord& a, const RunRecord& b) {
    return a.queued_at != b.queued_at ? a.queued_at > b.queued_at : a.id > b.id;
  });
  return out;
}

void RunQueue::purge_old() {
  const std::time_t limit = std::time(nullptr) - static_cast<std::time_t>(config_.keep_days) * 86400;
  std::vector<std::string> gone;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    last_purge_ = std::time(nullptr);
    for (auto it = runs_.begin(); it != runs_.end();) {
      // Only ended runs go, whatever their age: a worker still needs the record and folder of the
      // others. Age counts from queueing, so with keep_days 10 a run queued 11 days ago goes and
      // one of 9 days stays.
      bool old = (it->second.state == RunState::kDone || it->second.state == RunState::kFailed) &&
                 it->second.queued_at < limit;
      if (old) gone.push_back(it->first);
      it = old ? runs_.erase(it) : std::next(it);
    }
  }
  std::error_code ec;
  // Done without the lock, so that slow deletions do not hold up the workers. Errors are ignored;
  // a folder left with its run.json is read and tried again at the next start.
  for (const std::string& id : gone) fs::remove_all(run_dir(id), ec);
}

void RunQueue::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ && workers_.empty()) return;
    stopping_ = true;
    // A negative number signals the whole process group, which works because execute() makes each
    // child the leader of its own.
    for (pid_t pid : children_) ::kill(-pid, SIGTERM);
  }
  wake_.notify_all();
  // Joined without the lock, since the workers need it to finish their runs. Runs still waiting
  // are not started; their files say "queued", and the next start() fails them.
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void RunQueue::save(const RunRecord& run, bool durable) {
  std::string ignored;
  replace_file(run_dir(run.id) + "/run.json", run.to_json().dump(1), &ignored, durable);
}

void RunQueue::worker() {
  for (;;) {
    RunRecord run;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      // Stopping comes before waiting runs, so a worker does not begin another one.
      if (stopping_) return;
      std::string id = waiting_.front();
      waiting_.pop_front();
      RunRecord& r = runs_[id];
      r.state = RunState::kRunning;
      r.started_at = std::time(nullptr);
      // execute() works on this copy without the lock; finish() writes it back to runs_.
      run = r;
    }
    // The state "running" lives in memory: a desk that stops fails the
    // run whether it was waiting or going.
    execute(&run);
  }
}

void RunQueue::finish(RunRecord* run, bool ok, int exit_status, std::string message) {
  const std::string dir = run_dir(run->id);
  run->ended_at = std::time(nullptr);
  run->exit_status = exit_status;
  run->message = std::move(message);
  run->state = ok ? RunState::kDone : RunState::kFailed;
  struct stat st {};
  // lstat does not follow links, so only a regular file of that name counts as a document, not a
  // symbolic link to one.
  run->has_pdf = ok && ::lstat((dir + "/report.pdf").c_str(), &st) == 0 && S_ISREG(st.st_mode);
  run->has_csv = ok && ::lstat((dir + "/report.csv").c_str(), &st) == 0 && S_ISREG(st.st_mode);
  run->has_chart = false;
  if (!ok) {
    // A failed run keeps nothing of its documents.
    for (const char* f : {"/report.pdf", "/report.csv", "/chart.svg"}) ::unlink((dir + f).c_str());
  } else if (run->has_csv) {
    std::string csv, error;
    const ReportEntry* entry = find_report(run->report);
    if (read_file(dir + "/report.csv", &csv) && entry != nullptr) {
      std::string svg = chart_svg(std::string(entry->chart) + " - " + entry->name,
                                  entry->title + std::string(": ") + describe_choices(run->options),
                                  chart_bars(run->report, csv));
      run->has_chart = replace_file(dir + "/chart.svg", svg, &error, false);
    }
  }
  // Saved before runs_ is updated, so whoever sees the run as ended through find() comes after the
  // attempt to write its file.
  save(*run, true);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    runs_[run->id] = *run;
  }
  // Called without the lock, so the callback may itself use find() or list().
  if (config_.on_end) config_.on_end(*run);
}

void RunQueue::execute(RunRecord* run) {
  const std::string dir = run_dir(run->id);
  const std::string program = config_.programs_dir + "/" + run->report;
  std::vector<std::string> args{program};
  args.insert(args.end(), run->args.begin(), run->args.end());
  args.push_back("--output");
  args.push_back("pdf:" + dir + "/report.pdf");
  args.push_back("--csv");
  args.push_back(dir + "/report.csv");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must be complete by now and stay unchanged
  // until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e)
    if (passed_to_runs(*e)) envp.push_back(*e);
  envp.push_back(nullptr);

  const std::string messages = dir + "/messages.txt";
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must follow the opening of 1: standard error then shares messages.txt, and message_of() gets
  // both streams.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, config_.firm_dir.c_str());
  // Nothing else of the desk's: not its listening socket, nor a browser's
  // connection, which would stay open as long as the report runs.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // A child inherits the desk's blocked and ignored signals. An empty mask and default actions
  // make sure that SIGTERM can reach a report program.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Group 0 means a new group numbered like the child, so signals to -pid reach its own children
  // too, but not the desk.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int err;
  {
    // Registered under the lock, so that stop() never misses a child.
    std::lock_guard<std::mutex> lock(mutex_);
    // A run taken just before stop() gets ECANCELED and starts nothing. posix_spawn returns its
    // error number, which is why strerror() below is given err and not errno.
    err = stopping_ ? ECANCELED : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    if (err == 0) children_.push_back(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) {
    finish(run, false, -1, "Cannot start " + program + ": " + std::strerror(err));
    return;
  }
  int pidfd = open_pidfd(pid);
  // The steady clock does not jump when the system time is set, so the limit holds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(config_.time_limit_seconds);
  int status = 0;
  bool timed_out = !wait_until(pid, pidfd, deadline, &status);
  if (timed_out) {
    ::kill(-pid, SIGTERM);
    // Five seconds to end in good order after SIGTERM before SIGKILL follows.
    if (!wait_until(pid, pidfd, std::chrono::steady_clock::now() + std::chrono::seconds(5), &status)) {
      ::kill(-pid, SIGKILL);
      wait_until(pid, pidfd, std::chrono::steady_clock::now() + std::chrono::hours(1), &status);
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  bool stopped_by_desk;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
    stopped_by_desk = stopping_;
  }
  std::string message = message_of(messages);
  if (timed_out) {
    finish(run, false, -1,
           "The run took longer than the time limit of " + std::to_string(config_.time_limit_seconds) +
               " seconds and was stopped." + (message.empty() ? "" : "\n" + message));
  } else if (WIFEXITED(status)) {
    int code = WEXITSTATUS(status);
    finish(run, code == 0, code, message);
  } else {
    // The exit status follows the shell's custom: SIGTERM, 15, gives 143. A program that catches
    // the signal and exits by itself is handled by the branch above, with its own code.
    int sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::string why = stopped_by_desk ? "The desk was stopped during the run."
                                      : "The report program ended on signal " + std::to_string(sig) + " (" +
                                            strsignal(sig) + ").";
    finish(run, false, 128 + sig, why + (message.empty() ? "" : "\n" + message));
  }
}

}  // namespace zt::desk
