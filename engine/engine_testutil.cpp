/*
 * Runs the console and the printer port of the engine against temporary files, named to them
 * through environment variables, and reads those files back for the tests. The variables have to
 * be set before the console starts or the first byte is printed. Printer output of all tests
 * collects in one file, so a capture remembers the file's length at its start and returns what was
 * added later. OpenFirm joins these parts in a fixed order and stops at the first step that fails,
 * leaving ok() false.
 */
#include "engine/engine_testutil.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "console/console.h"
#include "data/company.h"
#include "data/file_table.h"
#include "print/printer.h"
#include "tests/support/program_profiles.h"

namespace zt::test {
namespace {

// A file that cannot be opened reads as an empty string.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One file receives LPT1 for the whole test binary: the port takes its
// target once, at its first byte.
const std::string& lpt1_path() {
  static std::string path = [] {
    char tmpl[] = "/tmp/zt-engine-lpt1-XXXXXX";
    // mkstemp replaces the X characters in tmpl, so the variable can be set only after this call.
    int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    setenv("ZTLPT1", tmpl, 1);
    // The capture file lives as long as the test program.
    static std::string removed_at_exit = tmpl;
    // atexit takes a plain function, so the lambda cannot capture the path and reads a static
    // instead. That string is constructed before the handler is registered and is therefore still
    // alive when the handler runs.
    std::atexit([] { unlink(removed_at_exit.c_str()); });
    return std::string(tmpl);
  }();
  return path;
}

long file_size(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

}  // namespace

TempDir::TempDir() {
  char tmpl[] = "/tmp/zt-engine-XXXXXX";
  const char* p = mkdtemp(tmpl);
  // If no directory could be made, files go directly into /tmp, which the destructor must then
  // leave alone.
  path_ = p ? p : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ec;
  // The overload with an error code reports a failed removal without throwing out of the
  // destructor.
  if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
  std::string p = file(name);
  std::ofstream out(p, std::ios::binary);
  out << content;
  return p;
}

ScriptedConsole::ScriptedConsole(const std::string& keys, const std::string& clock) {
  setenv("ZTKEYS", dir_.write("keys", keys).c_str(), 1);
  setenv("ZTSCREEN", dir_.file("screens").c_str(), 1);
  setenv("ZTCLOCK", clock.c_str(), 1);
  // EXPECT rather than ASSERT, which returns from the function and cannot be used in a
  // constructor.
  EXPECT_EQ(console_start(), 0);
}

ScriptedConsole::~ScriptedConsole() {
  console_end();
  unsetenv("ZTKEYS");
  unsetenv("ZTSCREEN");
}

std::vector<std::string> ScriptedConsole::screens() const {
  std::string all = read_all(dir_.file("screens"));
  std::vector<std::string> out;
  std::string current;
  std::istringstream in(all);
  std::string line;
  while (std::getline(in, line)) {
    // A line holding only a form feed closes a screen; text after the last one is not returned.
    if (line == "\f") {
      out.push_back(current);
      current.clear();
    } else {
      current += line + "\n";
    }
  }
  return out;
}

bool ScriptedConsole::saw(const std::string& text) const {
  for (const std::string& s : screens())
    if (s.find(text) != std::string::npos) return true;
  return false;
}

// Rows count from 0; a row past the end, or no screen yet, gives an empty string.
std::string ScriptedConsole::last_row(int row) const {
  std::vector<std::string> all = screens();
  if (all.empty()) return "";
  std::istringstream in(all.back());
  std::string line;
  for (int r = 0; std::getline(in, line); ++r)
    if (r == row) return line;
  return "";
}

PrintCapture::PrintCapture() {
  lpt1_path();
  // Output still buffered from earlier printing must reach the file before its length is taken, or
  // it would count as part of this capture.
  print_flush();
  start_ = file_size(lpt1_path());
}

std::string PrintCapture::bytes() const {
  print_flush();
  std::string all = read_all(lpt1_path());
  // The comparison also keeps substr from throwing when the file is shorter than the starting
  // position.
  return static_cast<long>(all.size()) > start_ ? all.substr(static_cast<size_t>(start_)) : "";
}

std::vector<std::vector<std::string>> PrintCapture::pages() const { return render_pages(bytes()); }

// Later characters overwrite earlier ones in the same column: "ab\r c" becomes "ac", since the
// blank passes over the "a". A line feed alone keeps the column, so "ab\nc" puts the "c" in column
// 2 of the next line.
std::vector<std::vector<std::string>> render_pages(const std::string& bytes) {
  std::vector<std::vector<std::string>> pages(1, std::vector<std::string>(1));
  size_t col = 0;
  for (char c : bytes) {
    std::vector<std::string>& page = pages.back();
    if (c == '\f') {
      pages.emplace_back(1);
      col = 0;
    } else if (c == '\n') {
      page.emplace_back();
    } else if (c == '\r') {
      col = 0;
    } else {
      std::string& line = page.back();
      if (c != ' ') {
        if (line.size() <= col) line.resize(col + 1, ' ');
        line[col] = c;
      }
      ++col;
    }
  }
  return pages;
}

void point_environment_at(const std::string& dir) {
  // Values left by the shell or an earlier test would otherwise stay in force.
  for (const char* v : {"ZTDATA", "ZTSURV", "ZTARPT", "ZTXTRA", "ZTINFO", "ZTUSER", "ZTTERM"})
    unsetenv(v);
  setenv("ZTREST", dir.c_str(), 1);
}

OpenFirm::OpenFirm(const std::vector<LocationSpec>& locations, const std::string& keys) {
  // Opening the files consults the program's style: pnsales'.
  set_program_style(kStylePnsales);
  PrinterEntrySpec entry;
  entry.kinds = "R";
  firm_.set_printer_entry(0, entry);
  PrinterDefSpec printer;
  printer.setup[2] = "<SETUP-R>";
  printer.end = "<END>";
  firm_.set_printer(0, printer);
  for (const LocationSpec& l : locations) firm_.add_location(l);
  // After an early return here console_ is still null, so a test has to check ok() before it calls
  // console().
  if (!firm_.build()) return;
  point_environment_at(firm_.dir());
  console_ = std::make_unique<ScriptedConsole>(keys);
  // Sets the printer's target before the files are opened, and so before anything can be printed.
  lpt1_path();
  if (open_files(0) != 0) return;
  ok_ = read_company_info() == 0;
}

OpenFirm::~OpenFirm() {
  // Runs after a failed construction too. The files are closed while the console is still up and
  // before the firm's directory goes away with firm_.
  close_files();
  console_.reset();
}

}  // namespace zt::test
