// pnsales end to end over a case file of 200,000 preneed contracts of which
// 2,000 lie in the report period, beside the same report over a file that
// holds only those 2,000.  The scan reads only the period, so the two runs
// should take about the same time; the figure is the ratio of the times
// (target: at most 1.5).  Then, with a database server (ZT_TEST_PGSERVER),
// the big firm once more with its files on the server, and the ratio of
// that run's time to the run over SQLite files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/layout.h"
#include "data/record_images.h"
#include "platform/recmgr/btrv.h"
#include "platform/recmgr/recmgr_testutil.h"
#include "tests/support/firm_builder.h"
#include "util/text.h"
#include "tests/support/program_run.h"
#include "util/dates.h"

namespace {

using zt::CaseSpec;
using zt::LineSpec;
using zt::test::FirmBuilder;
using zt::test::pdate;

constexpr int kGroups = 20;
constexpr int kPerGroup = 10000;
constexpr int kInsidePerGroup = 100;
constexpr int kRuns = 3;

const char kSalesDat[] =
    "4000-4099\n4700-4719\n4720-4739\n4740-4799\n4000-4099+4700-4799\n4900-4999\n2030\n2040\n"
    "4800-4849\n5000-5999\n4000-4099+4700-4799+4900-4999+2030+2040+4800-4849+5000-5999\n";
const char kSalesHst[] = "0,4000-4099/Services\n1000,4000-4099\n5000,4000-4099\n";

CaseSpec contract(int group, int i, zt::PackedDate date) {
  CaseSpec c;
  c.name = zt::strprintf("CONTRACT %d-%d", group, i);
  c.account = zt::strprintf("P%d", group * kPerGroup + i);
  c.location = 1;
  c.group = zt::strprintf("GROUP %d", group);
  c.director = "JRB";
  c.service_type = "PN";
  c.contract_date = date;
  return c;
}

// The firm with the contracts of the period (header and detail).
void build_period_firm(FirmBuilder& firm) {
  zt::LocationSpec home;
  home.tax1_rate = 7;
  home.tax2_rate = 2.75f;
  home.tax2_item_limit = 1600;
  firm.add_location(home);
  zt::PrinterEntrySpec e;
  e.kinds = "R";
  firm.set_printer_entry(0, e);
  zt::PrinterDefSpec p;
  p.setup[2] = "<SETUP-R>";
  p.end = "<END>";
  firm.set_printer(0, p);
  firm.add_file("SALES.DAT", kSalesDat).add_file("SALES.HST", kSalesHst);
  const int32_t first = zt::day_number(pdate(1996, 7, 1));
  for (int g = 0; g < kGroups; ++g) {
    for (int i = 0; i < kInsidePerGroup; ++i) {
      CaseSpec c = contract(g, i, zt::date_of_day(first + (i * 91) / kInsidePerGroup));
      c.services = {LineSpec{4000, 16, 1500.0f + i, 0, 0}};
      c.merchandise = {LineSpec{4710, 0, 0, 900, 2400.0f + g}};
      c.credits = {LineSpec{4950, 17, 100, 0, 0}};
      firm.add_case(c);
    }
  }
}

// Adds the contracts outside the period, headers only, through the record
// manager in accelerated mode (inserts batched in transactions).
bool add_outside_contracts(const std::string& path) {
  uint8_t pos[zt::kPosBlockSize] = {};
  uint8_t key[zt::kKeyBufferSize] = {};
  std::string p = path;
  uint8_t dummy[1] = {0};
  uint16_t len = 0;
  if (zt::BTRV(zt::kOpOpen, pos, dummy, &len, p.data(), zt::kModeAccelerated) != 0) return false;
  const int32_t before_start = zt::day_number(pdate(1990, 1, 1));
  const int32_t after_start = zt::day_number(pdate(1996, 10, 1));
  const int outside = kPerGroup - kInsidePerGroup;
  bool ok = true;
  for (int g = 0; g < kGroups && ok; ++g) {
    for (int i = 0; i < outside; ++i) {
      const bool before = i < outside / 2;
      const int32_t day = before ? before_start + i % 2300 : after_start + i % 1500;
      std::string rec = zt::case_header_record(contract(g, kInsidePerGroup + i, zt::date_of_day(day)));
      len = static_cast<uint16_t>(rec.size());
      if (zt::BTRV(zt::kOpInsert, pos, rec.data(), &len, key, 0) != 0) {
        ok = false;
        break;
      }
    }
  }
  len = 0;
  if (zt::BTRV(zt::kOpClose, pos, dummy, &len, key, 0) != 0) ok = false;  // commits the last batch
  return ok;
}

// Seconds of one report run: all of location 1, third quarter of 1996,
// detail lines, current printer, no statistics.
double run_report(const std::string& dir, size_t* printed) {
  auto t0 = std::chrono::steady_clock::now();
  zt::test::RunResult r = zt::test::ProgramRun("pnsales", dir)
                              .keys("1<Enter>Q3<Enter>96<Enter>DPN")
                              .clock("1996-10-15 10:00")
                              .timeout(170)
                              .run();
  auto t1 = std::chrono::steady_clock::now();
  if (r.exit_status != 0) {
    std::fprintf(stderr, "pnsales failed in %s:\n%s\n", dir.c_str(), r.describe().c_str());
    return -1;
  }
  *printed = r.printer.size();
  return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

int main() {
  auto b0 = std::chrono::steady_clock::now();
  FirmBuilder small_firm, big_firm;
  build_period_firm(small_firm);
  build_period_firm(big_firm);
  if (!small_firm.build() || !big_firm.build()) return 1;
  if (!add_outside_contracts(big_firm.path("zt1"))) {
    std::fprintf(stderr, "could not fill %s\n", big_firm.path("zt1").c_str());
    return 1;
  }
  auto b1 = std::chrono::steady_clock::now();
  std::printf("built: %ld and %ld contracts in %.1f s\n", big_firm.record_count("zt1"),
              small_firm.record_count("zt1"), std::chrono::duration<double>(b1 - b0).count());

  // Alternating runs; the best of each side counts.
  double best_big = 1e9, best_small = 1e9;
  size_t big_bytes = 0, small_bytes = 0;
  for (int k = 0; k < kRuns; ++k) {
    const double s = run_report(small_firm.dir(), &small_bytes);
    const double b = run_report(big_firm.dir(), &big_bytes);
    if (s < 0 || b < 0) return 1;
    best_small = std::min(best_small, s);
    best_big = std::min(best_big, b);
  }
  if (big_bytes != small_bytes) {
    std::fprintf(stderr, "the two reports differ: %zu and %zu bytes\n", big_bytes, small_bytes);
    return 1;
  }
  std::printf("pnsales, %d of %d contracts in the period: %.3f s; only the period's: %.3f s\n",
              kGroups * kInsidePerGroup, kGroups * kPerGroup, best_big, best_small);
  std::printf("ratio big/small: %.2f (target at most 1.5)\n", best_big / best_small);

  // The same period scan with the firm's files on the database server
  // (ZT_TEST_PGSERVER, which make bench starts), beside the files.
  const std::string server = zt::test_server_conninfo();
  if (server.empty()) {
    std::printf("no database server (ZT_TEST_PGSERVER): the run on the server is left out\n");
    return 0;
  }
  setenv("ZTSERVER", server.c_str(), 1);
  auto s0 = std::chrono::steady_clock::now();
  FirmBuilder server_firm;
  build_period_firm(server_firm);
  if (!server_firm.build() || !add_outside_contracts(server_firm.path("zt1"))) {
    std::fprintf(stderr, "could not fill %s on the server\n", server_firm.path("zt1").c_str());
    return 1;
  }
  std::printf("built on the server: %ld contracts in %.1f s\n", server_firm.record_count("zt1"),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count());
  double best_server = 1e9;
  size_t server_bytes = 0;
  for (int k = 0; k < kRuns; ++k) {
    const double t = run_report(server_firm.dir(), &server_bytes);
    if (t < 0) return 1;
    best_server = std::min(best_server, t);
  }
  if (server_bytes != big_bytes) {
    std::fprintf(stderr, "the report on the server differs: %zu and %zu bytes\n", server_bytes, big_bytes);
    return 1;
  }
  std::printf("pnsales over %d contracts on the database server: %.3f s; on SQLite files: %.3f s\n",
              kGroups * kPerGroup, best_server, best_big);
  std::printf("ratio server/files: %.2f\n", best_server / best_big);
  return 0;
}
