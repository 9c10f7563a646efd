// A pnsales report of more than 1,000 pages printed to a pdf: port beside
// the same report printed to a plain file port, in the same run: the ratio
// of the times (target: at most 3) and the pages per second of each.
// The printer is a dot-matrix printer with condensed print, as in the
// demo, so the PDF is the 154-column report on Letter paper.
//
// Also the rendering alone: the captured stream through `ztutil render`.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "data/record_images.h"
#include "platform/recmgr/btrv.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"
#include "util/dates.h"
#include "util/text.h"

namespace {

using zt::CaseSpec;
using zt::test::FirmBuilder;
using zt::test::pdate;

constexpr int kGroups = 15;
constexpr int kPerGroup = 3400;  // about 47 detail lines a page: > 1,000 pages
constexpr int kRuns = 2;

const char kSalesDat[] =
    "4000-4099\n4700-4719\n4720-4739\n4740-4799\n4000-4099+4700-4799\n4900-4999\n2030\n2040\n"
    "4800-4849\n5000-5999\n4000-4099+4700-4799+4900-4999+2030+2040+4800-4849+5000-5999\n";

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Inserts records into a data file in accelerated mode (batched).
class Inserter {
 public:
  explicit Inserter(std::string path) : path_(std::move(path)) {
    uint16_t len = 0;
    ok_ = zt::BTRV(zt::kOpOpen, pos_, buf_, &len, path_.data(), zt::kModeAccelerated) == 0;
  }
  bool insert(std::string rec) {
    uint16_t len = static_cast<uint16_t>(rec.size());
    ok_ = ok_ && zt::BTRV(zt::kOpInsert, pos_, rec.data(), &len, key_, 0) == 0;
    return ok_;
  }
  bool close() {
    uint16_t len = 0;
    return zt::BTRV(zt::kOpClose, pos_, buf_, &len, key_, 0) == 0 && ok_;
  }

 private:
  std::string path_;
  uint8_t pos_[zt::kPosBlockSize] = {};
  uint8_t key_[zt::kKeyBufferSize] = {};
  uint8_t buf_[1] = {0};
  bool ok_ = false;
};

bool build_firm(FirmBuilder& firm) {
  firm.with_defaults();
  zt::PrinterDefSpec printer;
  printer.name = "Epson FX-1050";
  printer.setup[2] = "\x1B@\x0F";
  printer.end = "\x12";
  firm.set_printer(0, printer);
  firm.add_file("SALES.DAT", kSalesDat).add_file("SALES.HST", "0,4000-4099/Services\n1000,4000-4099\n");
  if (!firm.build()) return false;
  Inserter headers(firm.path("zt1")), details(firm.path("zt2"));
  const int32_t first = zt::day_number(pdate(1996, 7, 1));
  for (int g = 0; g < kGroups; ++g) {
    for (int i = 0; i < kPerGroup; ++i) {
      CaseSpec c;
      c.name = zt::strprintf("CONTRACT %d-%d", g, i);
      c.account = zt::strprintf("P%06d", g * kPerGroup + i);
      c.location = 1;
      c.group = zt::strprintf("GROUP %02d", g);
      c.director = "JRB";
      c.service_type = "PN";
      c.contract_date = zt::date_of_day(first + i % 91);
      c.services = {zt::LineSpec{4000, 16, 1500.0f + static_cast<float>(i % 700), 0, 0}};
      c.merchandise = {zt::LineSpec{4710, 0, 0, 900, 2400.0f + static_cast<float>(g)}};
      if (!headers.insert(zt::case_header_record(c)) || !details.insert(zt::case_detail_record(c))) return false;
    }
  }
  return headers.close() && details.close();
}

// Seconds of one pnsales run (the third quarter of 1996, detail lines)
// with LPT1 at `port`.
double run_report(const FirmBuilder& firm, const std::string& port) {
  auto t0 = std::chrono::steady_clock::now();
  zt::test::RunResult r = zt::test::ProgramRun("pnsales", firm.dir())
                              .keys("<Enter>Q3<Enter>96<Enter>DPN")
                              .clock("1996-10-15 10:00")
                              .env("ZTLPT1", port)
                              .timeout(600)
                              .run();
  double s = seconds_since(t0);
  if (r.exit_status != 0) {
    std::fprintf(stderr, "pnsales failed:\n%s\n", r.describe().c_str());
    return -1;
  }
  return s;
}

}  // namespace

int main() {
  auto b0 = std::chrono::steady_clock::now();
  FirmBuilder firm;
  if (!build_firm(firm)) {
    std::fprintf(stderr, "could not build the firm in %s\n", firm.dir().c_str());
    return 1;
  }
  std::printf("built: %d contracts in %.1f s\n", kGroups * kPerGroup, seconds_since(b0));

  const std::string raw = firm.path("report.raw");
  const std::string pdf = firm.path("report.pdf");
  double best_plain = 1e9, best_pdf = 1e9;
  for (int k = 0; k < kRuns; ++k) {
    std::remove(raw.c_str());
    const double plain = run_report(firm, raw);
    const double rendered = run_report(firm, "pdf:" + pdf);
    if (plain < 0 || rendered < 0) return 1;
    best_plain = std::min(best_plain, plain);
    best_pdf = std::min(best_pdf, rendered);
  }
  const std::string stream = zt::test::read_file(raw);
  const long pages = std::count(stream.begin(), stream.end(), '\f');
  if (pages < 1000) {
    std::fprintf(stderr, "the report has only %ld pages\n", pages);
    return 1;
  }
  std::printf("pnsales, %ld pages (%.1f MB of printer stream): file port %.2f s (%.0f pages/s), pdf: port %.2f s "
              "(%.0f pages/s)\n",
              pages, static_cast<double>(stream.size()) / 1e6, best_plain, pages / best_plain, best_pdf,
              pages / best_pdf);
  std::printf("ratio pdf:/file: %.2f (target at most 3)\n", best_pdf / best_plain);

  auto r0 = std::chrono::steady_clock::now();
  zt::test::RunResult r = zt::test::ProgramRun("ztutil", firm.dir()).arg("render").arg(raw).arg(pdf).run();
  if (r.exit_status != 0) {
    std::fprintf(stderr, "ztutil render failed:\n%s\n", r.describe().c_str());
    return 1;
  }
  std::printf("rendering alone (ztutil render): %.2f s, %.0f pages/s\n", seconds_since(r0),
              pages / seconds_since(r0));
  return 0;
}
