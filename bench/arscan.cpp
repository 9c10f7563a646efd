// The A/R scan reads only the report period: over an A/R file of 500,000
// transactions of which 5,000 lie in the period, it should take about as
// long as over a file holding only those 5,000.  Both firms have the same
// 1,000 cases; every scan copies the same 5,000 transactions into a fresh
// sort file.
//
// Prints the best of three scans of each firm and the ratio big / small
// (target: at most 1.5).
//
// Usage: bench_arscan [transactions]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "atneed/ar_scan.h"
#include "console/console.h"
#include "data/file_table.h"
#include "data/package_files.h"
#include "data/record_images.h"
#include "engine/report_run.h"
#include "engine/run.h"
#include "tests/support/program_profiles.h"
#include "util/dates.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCases = 1000;
constexpr int kInPeriodPerCase = 5;

zt::PackedDate date(int year, int month, int day) { return zt::make_date(day, month, year); }

std::string case_name(int i) { return "FAMILY " + std::to_string(i); }
std::string case_account(int i) { return "96-" + std::to_string(10000 + i); }

bool make_firm(const std::string& dir, long transactions) {
  for (const char* kind : {"zt1", "zt2", "ar"}) {
    if (zt::create_package_file(dir + "/" + kind, kind, true) != 0) {
      std::fprintf(stderr, "cannot create %s/%s\n", dir.c_str(), kind);
      return false;
    }
  }
  std::vector<std::string> cases;
  for (int i = 0; i < kCases; ++i) {
    zt::CaseSpec c;
    c.record_type = 'R';
    c.name = case_name(i);
    c.account = case_account(i);
    c.case_date = date(1996, 3, 1 + i % 28);
    c.group = "TRADITIONAL";
    cases.push_back(zt::case_header_record(c));
  }
  size_t failed = 0;
  if (zt::insert_records(dir + "/zt1", cases, &failed) != 0) return false;

  // The period's transactions, then the rest spread over the years before
  // and after March 1996.
  std::vector<std::string> ar;
  ar.reserve(static_cast<size_t>(transactions));
  const int in_period = kCases * kInPeriodPerCase;
  for (long t = 0; t < transactions; ++t) {
    zt::ArSpec a;
    int i = static_cast<int>(t % kCases);
    a.name = case_name(i);
    a.account = case_account(i);
    a.description = "CHARGE";
    a.amount = 10.0f + static_cast<float>(t % 97);
    a.gl_account = 3000 + static_cast<int>(t % 50);
    if (t < in_period) {
      a.date = date(1996, 3, 1 + static_cast<int>(t % 31));
    } else {
      long k = t - in_period;
      int year = (k % 2 == 0) ? 1980 + static_cast<int>(k / 2 % 16) : 1997 + static_cast<int>(k / 2 % 14);
      a.date = date(year, 1 + static_cast<int>(k / 32 % 12), 1 + static_cast<int>(k % 28));
    }
    ar.push_back(zt::ar_record(a));
  }
  return zt::insert_records(dir + "/ar", ar, &failed) == 0;
}

// One scan of March 1996 with a fresh sort file; seconds.
double scan_once(const std::string& dir) {
  setenv("ZTREST", dir.c_str(), 1);
  zt::set_program_style(zt::kStyleVestrasales);
  if (zt::console_start_with_keys("") != 0) return -1;
  if (zt::open_files(0) != 0) return -1;
  zt::ReportRun run(zt::vestrasales_profile());
  run.flags.ar_scan = true;
  auto t0 = Clock::now();
  int result = zt::scan_receivables(date(1996, 3, 1), date(1996, 3, 31), 0);
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  zt::ar_close_down();
  return result == 0 ? s : -1;
}

}  // namespace

int main(int argc, char** argv) {
  long transactions = argc > 1 ? std::atol(argv[1]) : 500000;
  char tmpl[] = "/tmp/zt-bench-arscan-XXXXXX";
  std::string root = mkdtemp(tmpl);
  std::string big = root + "/big", small = root + "/small";
  std::filesystem::create_directories(big);
  std::filesystem::create_directories(small);
  auto t0 = Clock::now();
  if (!make_firm(big, transactions) || !make_firm(small, kCases * kInPeriodPerCase)) return 1;
  std::printf("firms built in %.1f s (%ld and %d transactions)\n",
              std::chrono::duration<double>(Clock::now() - t0).count(), transactions,
              kCases * kInPeriodPerCase);

  double best_big = 1e9, best_small = 1e9;
  for (int round = 0; round < 3; ++round) {
    double b = scan_once(big), s = scan_once(small);
    if (b < 0 || s < 0) {
      std::fprintf(stderr, "scan failed\n");
      return 1;
    }
    best_big = std::min(best_big, b);
    best_small = std::min(best_small, s);
  }
  std::printf("scan of %ld transactions: %.3f s\n", transactions, best_big);
  std::printf("scan of %d transactions: %.3f s\n", kCases * kInPeriodPerCase, best_small);
  std::printf("ratio big / small: %.2f (target <= 1.5)\n", best_big / best_small);
  zt::console_end();
  std::filesystem::remove_all(root);
  return 0;
}
