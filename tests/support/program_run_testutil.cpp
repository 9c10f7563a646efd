/*
 * Runs a program as a child process under test and gathers what it left behind. ProgramRun
 * collects arguments, environment, keys and standard input through chained setters. run() puts
 * these into a scratch directory, forks, waits up to a time limit, then reads the output files,
 * port files and screen dump into a RunResult before deleting the directory. Failures in the
 * harness itself are reported through ADD_FAILURE, so a test fails even when it doesn't look at
 * the result. The remaining functions compare printer output with stored files and make control
 * bytes readable in messages.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef ZT_BIN_DIR
#define ZT_BIN_DIR "build/bin"
#endif
#ifndef ZT_SOURCE_DIR
#define ZT_SOURCE_DIR "."
#endif

namespace zt::test {

// Returns "" both for an empty file and for one that cannot be opened; a caller that must tell
// them apart has to check first, as MatchesExpectedFile does with stat. Binary mode keeps every
// byte as the program wrote it.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The command goes through the shell, and its exit status is dropped: a command that fails is seen
// only by what it printed. Appending by count keeps zero bytes in the output.
std::string command_output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(out);
}

std::string make_temp_dir(const char* prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  // mkdtemp overwrites the six X characters in place, so it needs a writable buffer with its own
  // terminating zero.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << templ << ": " << std::strerror(errno);
    return std::string();
  }
  return std::string(buf.data());
}

void remove_tree(const std::string& dir) {
  // An empty name is what make_temp_dir returns on failure, so it is accepted here and does
  // nothing. The error_code overload below keeps a failed removal from throwing.
  if (dir.empty() || dir == "/") return;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// A line holding nothing but a form feed closes a screen. The lines a, b, form feed, c give two
// screens, "a\nb" and "c": newlines stand between lines, not after the last. Two form feeds in a
// row give an empty screen.
std::vector<std::string> split_screens(const std::string& content) {
  std::vector<std::string> screens;
  std::string current;
  // Tells "no line yet" from "a first line that is empty", which current alone cannot: a blank
  // line followed by x must become "\nx", not "x".
  bool have_line = false;
  size_t at = 0;
  while (at < content.size()) {
    size_t nl = content.find('\n', at);
    std::string line = content.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    at = nl == std::string::npos ? content.size() : nl + 1;
    if (line == "\f") {
      screens.push_back(current);
      current.clear();
      have_line = false;
      continue;
    }
    if (have_line) current += '\n';
    current += line;
    have_line = true;
  }
  // Text after the last form feed still counts as a screen, while a dump that ends with a form
  // feed line adds no empty one.
  if (have_line) screens.push_back(current);
  return screens;
}

std::string visible(const std::string& bytes) {
  std::string out;
  // Taken as unsigned, bytes from 0x80 up fail the c < 0x20 test and are copied unchanged; as a
  // signed char they would be negative and pass it.
  for (unsigned char c : bytes) {
    switch (c) {
      case '\r': out += "<CR>"; break;
      case '\n': out += "<LF>"; break;
      case '\f': out += "<FF>"; break;
      case 0x1B: out += "<ESC>"; break;
      case '\t': out += "<TAB>"; break;
      default:
        // Control bytes without a name of their own are shown in hex: 0x01 becomes <01> and 0x7F
        // becomes <7F>.
        if (c < 0x20 || c == 0x7F) {
          char b[8];
          std::snprintf(b, sizeof b, "<%02X>", c);
          out += b;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

bool RunResult::screen_contains(const std::string& text) const {
  for (const std::string& s : screens)
    if (s.find(text) != std::string::npos) return true;
  return false;
}

// Rows count from 0, and a negative index counts from the end: with 3 screens, -1 becomes 2, the
// last one, while -4 becomes -1 and gives "". A screen or row that does not exist looks the same
// as an empty row.
std::string RunResult::screen_line(int index, int row) const {
  int n = static_cast<int>(screens.size());
  if (index < 0) index += n;
  if (index < 0 || index >= n || row < 0) return std::string();
  const std::string& s = screens[static_cast<size_t>(index)];
  size_t at = 0;
  for (int r = 0; r < row; ++r) {
    at = s.find('\n', at);
    if (at == std::string::npos) return std::string();
    ++at;
  }
  size_t end = s.find('\n', at);
  return s.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string RunResult::describe() const {
  std::ostringstream o;
  o << "exit status " << exit_status;
  if (signal) o << " (signal " << signal << ")";
  if (timed_out) o << " (timed out, killed)";
  o << "\nstderr: " << stderr_text;
  if (!stdout_text.empty()) o << "\nstdout: " << stdout_text;
  o << "\nlast screen (" << screens.size() << " screens):\n" << last_screen() << "\n";
  return o.str();
}

// cwd_ is copied from the member because the parameter has already been moved from; this relies on
// firm_dir_ being declared before cwd_. The program sees just the variables collected in env_,
// plus those run() adds, and not the test's own environment.
ProgramRun::ProgramRun(std::string program, std::string firm_dir)
    : program_(std::move(program)), firm_dir_(std::move(firm_dir)), cwd_(firm_dir_) {
  env_["ZTREST"] = firm_dir_;
  env_["ZTCLOCK"] = "1996-07-15 10:00";
  env_["ZTLPT1"] = firm_dir_ + "/lpt1.out";
  env_["ZTLPT2"] = firm_dir_ + "/lpt2.out";
  env_["ZTLPT3"] = firm_dir_ + "/lpt3.out";
  env_["PATH"] = "/usr/bin:/bin";
  // A run against the firm's database server keeps using it: the firm the
  // test built lives there.
  if (const char* server = std::getenv("ZTSERVER"); server != nullptr && *server != '\0') env_["ZTSERVER"] = server;
}

// Only stores the script; run() writes it to a file, and ignores it when the test has set ZTKEYS
// itself through env().
ProgramRun& ProgramRun::keys(std::string script) { keys_ = std::move(script); return *this; }
ProgramRun& ProgramRun::clock(std::string clock) { env_["ZTCLOCK"] = std::move(clock); return *this; }
ProgramRun& ProgramRun::arg(std::string a) { args_.push_back(std::move(a)); return *this; }
ProgramRun& ProgramRun::env(std::string name, std::string value) { env_[std::move(name)] = std::move(value); return *this; }
// Makes run() drop ZTKEYS and ZTSCREEN even if env() set them, and leaves the result's screens
// empty.
ProgramRun& ProgramRun::without_key_script() {
  key_script_ = false;
  return *this;
}

ProgramRun& ProgramRun::args(std::vector<std::string> a) {
  for (std::string& s : a) args_.push_back(std::move(s));
  return *this;
}

// Takes away a default such as ZTLPT1. ZTKEYS and ZTSCREEN are filled in again by run() unless
// without_key_script() was called.
ProgramRun& ProgramRun::unset(std::string name) { env_.erase(name); return *this; }
ProgramRun& ProgramRun::cwd(std::string dir) { cwd_ = std::move(dir); return *this; }
ProgramRun& ProgramRun::timeout(int seconds) { timeout_ = seconds; return *this; }
ProgramRun& ProgramRun::stdin_text(std::string text) { stdin_ = std::move(text); return *this; }

namespace {

// The port file a variable names, or "" for a command or an unset port.
std::string port_file(const std::map<std::string, std::string>& env, const char* name) {
  auto it = env.find(name);
  if (it == env.end() || it->second.empty() || it->second[0] == '|') return std::string();
  return it->second;
}

}  // namespace

// Changes go to a copy of env_, so one ProgramRun can be run several times, each time with a fresh
// scratch directory.
RunResult ProgramRun::run() const {
  RunResult result;
  std::string work = make_temp_dir("ztrun");
  if (work.empty()) return result;
  std::map<std::string, std::string> env = env_;
  if (!key_script_) {
    env.erase("ZTKEYS");
    env.erase("ZTSCREEN");
  } else if (!env.count("ZTKEYS")) {
    env["ZTKEYS"] = work + "/keys";
    write_file(env["ZTKEYS"], keys_);
  }
  if (key_script_ && !env.count("ZTSCREEN")) env["ZTSCREEN"] = work + "/screen";
  // A sanitizer build's settings reach the program, so that a fault in it
  // ends the run the way the suite asks for.
  for (const char* v : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    // A value the test set through env() wins over the one in the surrounding environment.
    const char* value = std::getenv(v);
    if (value != nullptr && !env.count(v)) env[v] = value;
  }
  const char* ports[] = {"ZTLPT1", "ZTLPT2", "ZTLPT3"};
  // The default port files start empty at every run, standing for a
  // printer: a file port appends to a file that is there (one it had to
  // create would be a document, put in place only at the report's end).
  // A file the test named itself is left as it is.
  for (int i = 0; i < 3; ++i) {
    std::string f = port_file(env, ports[i]);
    if (f == firm_dir_ + "/lpt" + std::to_string(i + 1) + ".out") write_file(f, "");
  }
  // Plain files rather than pipes: the program can write any amount without blocking on a reader,
  // and the parent need not drain anything while it waits.
  std::string in_path = work + "/stdin", out_path = work + "/stdout", err_path = work + "/stderr";
  write_file(in_path, stdin_);

  // A bare name is looked up in ZT_BIN_DIR; a name containing a slash is used as it stands.
  std::string exe = program_.find('/') == std::string::npos ? std::string(ZT_BIN_DIR) + "/" + program_ : program_;
  std::vector<std::string> argv_s{exe};
  argv_s.insert(argv_s.end(), args_.begin(), args_.end());
  std::vector<std::string> env_s;
  for (const auto& [k, v] : env) env_s.push_back(k + "=" + v);
  // These arrays point into the strings of argv_s and env_s, so neither vector may change from
  // here until execve. Both lists end with a null pointer, as execve requires.
  std::vector<char*> argv, envp;
  for (std::string& s : argv_s) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string& s : env_s) envp.push_back(s.data());
  envp.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    remove_tree(work);
    return result;
  }
  // The child leads a process group of its own, so that a timeout can also kill the processes it
  // has started.
  if (pid == 0) {
    ::setpgid(0, 0);
    // Opened before chdir, so that a relative scratch path still means the parent's directory.
    int in = ::open(in_path.c_str(), O_RDONLY);
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit, not exit: the child holds a copy of the test program's buffers and exit handlers,
    // which must not be flushed or run a second time. Status 126 means the setup failed, 127 that
    // execve did.
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (::chdir(cwd_.c_str()) != 0) ::_exit(126);
    ::execve(exe.c_str(), argv.data(), envp.data());
    // Reached only when execve fails. Standard error is already redirected, so the message turns
    // up in stderr_text.
    std::fprintf(stderr, "cannot start %s: %s\n", exe.c_str(), std::strerror(errno));
    ::_exit(127);
  }

  // A steady clock, so that setting the system time cannot shorten or stretch the limit.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_);
  int status = 0;
  for (;;) {
    // Polled without blocking so that the deadline can be checked between tries. Asking first
    // means a program that has just ended is not counted as timed out.
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      // The negative pid addresses the whole group. The second kill covers a child that has not
      // yet reached setpgid, and the blocking waitpid reaps it so that no zombie stays.
      result.timed_out = true;
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  // In the same order as ports, since one index serves both.
  std::string* outs[] = {&result.printer, &result.printer2, &result.printer3};
  for (int i = 0; i < 3; ++i) {
    // Only a plain file is read back: a device such as /dev/full never ends.
    std::string f = port_file(env, ports[i]);
    struct stat st;
    if (!f.empty() && ::stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode)) *outs[i] = read_file(f);
  }
  // Everything kept in the scratch directory has to be read before remove_tree below.
  result.stdout_text = read_file(out_path);
  result.stderr_text = read_file(err_path);
  // The path comes from the copy, so a ZTSCREEN named by the test is read as well.
  if (key_script_) result.screens = split_screens(read_file(env["ZTSCREEN"]));
  remove_tree(work);
  if (result.timed_out) ADD_FAILURE() << program_ << " still running after " << timeout_ << " s; killed";
  // Whatever status the test expects, a sanitizer report is a failure.
  for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
    if (result.stderr_text.find(report) != std::string::npos) {
      ADD_FAILURE() << program_ << " reported a fault:\n" << result.stderr_text;
      break;
    }
  }
  return result;
}

namespace {

// Keeping the newline on each line makes a missing final newline count as a difference: "a\nb"
// gives "a\n" and "b".
std::vector<std::string> split_lines_keep_ends(const std::string& s) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < s.size()) {
    size_t nl = s.find('\n', at);
    size_t end = nl == std::string::npos ? s.size() : nl + 1;
    lines.push_back(s.substr(at, end - at));
    at = end;
  }
  return lines;
}

}  // namespace

::testing::AssertionResult MatchesExpectedFile(const std::string& actual, const std::string& name) {
  std::string path = !name.empty() && name[0] == '/' ? name : std::string(ZT_SOURCE_DIR) + "/tests/e2e/expected/" + name;
  const char* update = std::getenv("ZT_UPDATE_EXPECTED");
  // Only the exact value 1 switches to writing; the test then passes without any comparison.
  if (update != nullptr && std::string(update) == "1") {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!write_file(path, actual)) return ::testing::AssertionFailure() << "cannot write " << path;
    std::fprintf(stderr, "wrote %s (check it by hand)\n", path.c_str());
    return ::testing::AssertionSuccess();
  }
  struct stat st;
  // Checked apart from reading, because read_file would give "" for a missing file and that would
  // match empty output.
  if (::stat(path.c_str(), &st) != 0)
    return ::testing::AssertionFailure() << "expected file " << path
                                         << " is missing (run with ZT_UPDATE_EXPECTED=1 to write it)";
  std::string expected = read_file(path);
  if (expected == actual) return ::testing::AssertionSuccess();
  std::vector<std::string> e = split_lines_keep_ends(expected), a = split_lines_keep_ends(actual);
  size_t i = 0;
  while (i < e.size() && i < a.size() && e[i] == a[i]) ++i;
  auto line_or_end = [](const std::vector<std::string>& v, size_t k) {
    if (k >= v.size()) return std::string("(end of output)");
    std::string quoted(1, '"');  // appended: a false g++ 12 warning on "\"" + string
    quoted += visible(v[k]);
    quoted += '"';
    return quoted;
  };
  return ::testing::AssertionFailure()
         << "printer output differs from " << path << " (" << actual.size() << " bytes, expected "
         << expected.size() << ") at line " << (i + 1) << ":\n  expected: " << line_or_end(e, i)
         << "\n  actual:   " << line_or_end(a, i);
}

}  // namespace zt::test
