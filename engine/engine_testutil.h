// Test support for the engine: a scripted console that records its
// screens, a capture of what reaches the printer, a renderer of printed
// pages, and a small firm opened in this process.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/firm_builder.h"

namespace zt::test {

// A fresh temporary directory (removed at destruction).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file in the directory and returns its path.
  std::string write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

// Starts the console of this process on a key script (test interface
// syntax) with the screen appended to a file at every key wait.
class ScriptedConsole {
 public:
  explicit ScriptedConsole(const std::string& keys, const std::string& clock = "1996-07-15 10:00");
  ~ScriptedConsole();
  // The screens recorded so far, 25 lines joined by "\n" each.
  std::vector<std::string> screens() const;
  // True when some recorded screen holds the text.
  bool saw(const std::string& text) const;
  // Line `row` of the screen recorded last.
  std::string last_row(int row) const;

 private:
  TempDir dir_;
};

// Collects what the engine sends to LPT1 from its construction on.
class PrintCapture {
 public:
  PrintCapture();
  // Bytes printed since construction (the port is flushed first).
  std::string bytes() const;
  // The pages printed since construction, as rendered lines.
  std::vector<std::vector<std::string>> pages() const;

 private:
  long start_ = 0;
};

// Lays printer bytes out as pages of lines: "\f" starts a page, "\n" a
// line, "\r" returns to column 0; a blank only moves the head.
std::vector<std::vector<std::string>> render_pages(const std::string& bytes);

// A firm built in a temporary directory and opened in this process as
// pnsales opens it: pnsales' framework style bound, environment pointed at
// it, console scripted, files opened, company information read.
class OpenFirm {
 public:
  // Locations 1..n with the given names and addresses.
  explicit OpenFirm(const std::vector<LocationSpec>& locations, const std::string& keys = "");
  ~OpenFirm();
  FirmBuilder& firm() { return firm_; }
  ScriptedConsole& console() { return *console_; }
  bool ok() const { return ok_; }

 private:
  FirmBuilder firm_;
  std::unique_ptr<ScriptedConsole> console_;
  bool ok_ = false;
};

// Points the data directories at `dir` (and clears the other ZT variables).
void point_environment_at(const std::string& dir);

}  // namespace zt::test
