// Printing throughput: a 20,000-line report of 154 columns sent through
// print_at/print_text to a file port, against the same bytes written with
// plain buffered fwrite calls to the same kind of file.  The keyboard is
// polled as in a real run (the script console with nothing typed ahead).
//
// The port file is there before each run, so the port appends to it as a
// printer receives the report (a file the port creates would be a document
// target, written through a synced temporary: another cost than printing).
// Prints the two throughputs and their ratio (print / fwrite).
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "print/printer.h"
#include "util/text.h"

namespace {

constexpr int kLines = 20000;
constexpr int kLinesPerPage = 60;
constexpr int kFields = 11;
constexpr int kFieldWidth = 14;  // 11 x 14 = 154 columns

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/zt-bench-print-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string port_file = dir + "/lpt1";
  std::string plain_file = dir + "/plain";
  setenv("ZTLPT1", port_file.c_str(), 1);
  if (zt::console_start_with_keys("") != 0) return 1;

  // The report's fields, made up front so that both runs only write.
  std::vector<std::string> fields;
  fields.reserve(static_cast<size_t>(kLines) * kFields);
  for (int i = 0; i < kLines; ++i) {
    fields.push_back(zt::strprintf("%-14.14s", ("CASE-" + std::to_string(i)).c_str()));
    for (int f = 1; f < kFields; ++f) {
      fields.push_back(zt::strprintf("%14.2f", (i * 37 + f * 11) % 100000 / 100.0));
    }
  }

  double best_print = 1e9, best_plain = 1e9;
  size_t bytes = 0;
  for (int round = 0; round < 7; ++round) {
    unlink(plain_file.c_str());
    std::FILE* printer = std::fopen(port_file.c_str(), "wb");  // there, and empty
    if (printer == nullptr) return 1;
    std::fclose(printer);

    auto t0 = std::chrono::steady_clock::now();
    size_t k = 0;
    for (int i = 0; i < kLines; ++i) {
      zt::print_at(i % kLinesPerPage + 1, 0);
      for (int f = 0; f < kFields; ++f) zt::print_text(fields[k++]);
      if (i % kLinesPerPage == kLinesPerPage - 1) zt::print_text("\f");
    }
    zt::print_text("\f");
    zt::print_end();
    best_print = std::min(best_print, seconds_since(t0));

    t0 = std::chrono::steady_clock::now();
    FILE* out = std::fopen(plain_file.c_str(), "ab");
    k = 0;
    for (int i = 0; i < kLines; ++i) {
      std::fwrite("\n\r", 1, 2, out);
      for (int f = 0; f < kFields; ++f) std::fwrite(fields[k].data(), 1, fields[k].size(), out), ++k;
      if (i % kLinesPerPage == kLinesPerPage - 1) std::fwrite("\f", 1, 1, out);
    }
    std::fwrite("\f", 1, 1, out);
    std::fclose(out);
    best_plain = std::min(best_plain, seconds_since(t0));

    std::string printed = read_file(port_file);
    std::string plain = read_file(plain_file);
    if (printed != plain) {
      size_t at = 0;
      while (at < printed.size() && at < plain.size() && printed[at] == plain[at]) ++at;
      std::fprintf(stderr, "print output differs from the plain output at byte %zu (%zu / %zu bytes)\n", at,
                   printed.size(), plain.size());
      return 1;
    }
    bytes = printed.size();
  }

  double mb = static_cast<double>(bytes) / 1e6;
  std::printf("print: %zu bytes, %d lines of %d columns\n", bytes, kLines, kFields * kFieldWidth);
  std::printf("print_text/print_at: %.1f MB/s (%.2f ms)\n", mb / best_print, best_print * 1e3);
  std::printf("fwrite:              %.1f MB/s (%.2f ms)\n", mb / best_plain, best_plain * 1e3);
  std::printf("ratio (print / fwrite throughput): %.2f (target >= 0.9)\n", best_plain / best_print);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  zt::console_end();
  return 0;
}
