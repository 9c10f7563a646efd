// ztutil import and export beside ztutil load and save of the same
// records, and ztutil backup of a firm beside cp of its files.
//
// Case headers (937 bytes, the 13 keys of the package's case header file),
// each command run as its own process, as an office runs it:
//   - import of N case headers from CSV into a new file beside load of the
//     same records from a sequential file: the rate of import over that of
//     load (target: at least 0.7), and import's own peak memory (heap and
//     stack) for N / 4 and for N records, which must not grow with the
//     input;
//   - export of the N records beside save of them: export's rate over
//     save's (target: at least 0.8);
//   - backup of a firm of C cases (a header, a detail record and two A/R
//     transactions each) beside cp of its files: cp's time over backup's
//     (target: at least 0.8), each the best of three; beside it cp with
//     the copies synced to the disk, as the backup syncs its copies.
//
// Usage: bench_ztutil_csv [headers [cases]]   (default 200,000 and 100,000)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/measured_process.h"
#include "data/record_images.h"
#include "tests/support/program_run.h"
#include "util/dates.h"

namespace {

const char* const kGroups[] = {"TRADITIONAL", "CREMATION", "GRAVESIDE", "MEMORIAL", "SHIPPING", "VETERAN"};

zt::CaseSpec make_case(int i) {
  zt::CaseSpec c;
  const bool preneed = i % 2 == 0;
  c.record_type = preneed ? 'P' : 'A';
  char text[32];
  std::snprintf(text, sizeof text, "CASE %07d", i);
  c.name = text;
  std::snprintf(text, sizeof text, "A%07d", i);
  c.account = text;
  c.case_date = zt::make_date(1 + i % 28, 1 + (i / 28) % 12, 2010 + i % 10);
  if (preneed) c.contract_date = c.case_date;
  c.location = 1 + i % 5;
  c.group = kGroups[(i / 10) % 6];
  c.director = i % 3 == 0 ? "JD" : "MRB";
  c.service_type = "TR";
  c.tax1_amount = 12.5;
  c.tax1_rate = 7.25;
  c.services = {zt::LineSpec{4000, 16, 1500.0f, 0, 0}, zt::LineSpec{3070, 0, 800.0f, 0, 0}};
  c.merchandise = {zt::LineSpec{4710, 0, 0, 900.0f, 2400.0f}};
  c.payor_name = "DOE, JOHN";
  c.notes = {"Balance due on delivery"};
  return c;
}

// A sequential file of `n` records made by `make`.
template <class Make>
bool write_seq(const std::string& path, int n, Make make) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  for (int i = 0; i < n; ++i) {
    for (const std::string& r : make(i)) {
      std::fprintf(f, "%zu,", r.size());
      std::fwrite(r.data(), 1, r.size(), f);
      std::fputs("\r\n", f);
    }
  }
  return std::fclose(f) == 0;
}

using Run = zt::bench::MeasuredRun;

// A program with the arguments, measured; a failure is named on standard
// error.
Run run(std::vector<std::string> words) {
  const std::vector<std::string> named = words;
  Run r = zt::bench::run_measured(std::move(words));
  if (!r.ok) {
    std::string line;
    for (const std::string& w : named) line += " " + w;
    std::fprintf(stderr, "failed (status %d):%s\n", r.status, line.c_str());
  }
  return r;
}

Run ztutil(std::vector<std::string> args) {
  args.insert(args.begin(), ZT_BIN_DIR "/ztutil");
  return run(std::move(args));
}

int headers_bench(const std::string& dir, int n) {
  const int quarter = n / 4;
  auto header = [](int i) { return std::vector<std::string>{zt::case_header_record(make_case(i))}; };
  if (!write_seq(dir + "/h.seq", n, header) || !write_seq(dir + "/q.seq", quarter, header)) return 1;
  for (const char* d : {"/a", "/b", "/c", "/d"}) ::mkdir((dir + d).c_str(), 0777);
  Run load = ztutil({"load", dir + "/a/zt1", dir + "/h.seq"});
  Run save = ztutil({"save", dir + "/a/zt1", dir + "/s.seq"});
  Run exp = ztutil({"export", dir + "/a/zt1", dir + "/h.csv"});
  Run imp = ztutil({"import", dir + "/b/zt1", dir + "/h.csv"});
  Run qload = ztutil({"load", dir + "/c/zt1", dir + "/q.seq"});
  Run qexp = ztutil({"export", dir + "/c/zt1", dir + "/q.csv"});
  Run qimp = ztutil({"import", dir + "/d/zt1", dir + "/q.csv"});
  if (!load.ok || !save.ok || !exp.ok || !imp.ok || !qload.ok || !qexp.ok || !qimp.ok) return 1;
  std::printf("%d case headers (the 13 keys of zt1), each command a process of its own\n", n);
  std::printf("  load   %7.2f s  %8.0f records/s\n", load.seconds, n / load.seconds);
  std::printf("  import %7.2f s  %8.0f records/s   import / load rate: %.2f (target >= 0.7)\n", imp.seconds,
              n / imp.seconds, load.seconds / imp.seconds);
  std::printf("  save   %7.2f s  %8.0f records/s\n", save.seconds, n / save.seconds);
  std::printf("  export %7.2f s  %8.0f records/s   export / save rate: %.2f (target >= 0.8)\n", exp.seconds,
              n / exp.seconds, save.seconds / exp.seconds);
  std::printf("  import's own peak memory: %ld kB for %d records, %ld kB for %d (must not grow with the input)\n",
              qimp.peak_anon_kb, quarter, imp.peak_anon_kb, n);
  return 0;
}

int backup_bench(const std::string& dir, int cases) {
  const std::string firm = dir + "/firm";
  ::mkdir(firm.c_str(), 0777);
  auto header = [](int i) { return std::vector<std::string>{zt::case_header_record(make_case(i))}; };
  auto detail = [](int i) { return std::vector<std::string>{zt::case_detail_record(make_case(i))}; };
  auto ar = [](int i) {
    zt::CaseSpec c = make_case(i);
    zt::ArSpec charge{c.name, c.account, c.case_date, "CHARGES", 4850.0f, 3070, 0};
    zt::ArSpec payment{c.name, c.account, c.case_date, "PAYMENT", -1000.0f, 1110, 0};
    return std::vector<std::string>{zt::ar_record(charge), zt::ar_record(payment)};
  };
  if (!write_seq(dir + "/zt1.seq", cases, header) || !write_seq(dir + "/zt2.seq", cases, detail) ||
      !write_seq(dir + "/ar.seq", cases, ar))
    return 1;
  for (const char* f : {"zt1", "zt2", "ar"}) {
    if (!ztutil({"load", firm + "/" + f, dir + "/" + f + ".seq"}).ok) return 1;
    ::unlink((dir + "/" + f + ".seq").c_str());
  }
  double best_cp = 1e9, best_cp_sync = 1e9, best_backup = 1e9;
  for (int round = 0; round < 3; ++round) {
    const std::string to_cp = dir + "/cp" + std::to_string(round), to_bk = dir + "/bk" + std::to_string(round);
    ::mkdir(to_cp.c_str(), 0777);
    Run cp = run({"sh", "-c", "cp '" + firm + "'/zt1 '" + firm + "'/zt2 '" + firm + "'/ar '" + to_cp + "'/"});
    Run bk = ztutil({"backup", firm, to_bk});
    run({"rm", "-rf", to_cp});
    ::mkdir(to_cp.c_str(), 0777);
    Run cp_sync = run({"sh", "-c", "cp '" + firm + "'/zt1 '" + firm + "'/zt2 '" + firm + "'/ar '" + to_cp +
                                       "'/ && sync -d '" + to_cp + "'/zt1 '" + to_cp + "'/zt2 '" + to_cp + "'/ar"});
    if (!cp.ok || !bk.ok || !cp_sync.ok) return 1;
    best_cp = std::min(best_cp, cp.seconds);
    best_cp_sync = std::min(best_cp_sync, cp_sync.seconds);
    best_backup = std::min(best_backup, bk.seconds);
    run({"rm", "-rf", to_cp, to_bk});
  }
  struct stat st {};
  long long bytes = 0;
  for (const char* f : {"zt1", "zt2", "ar"})
    if (::stat((firm + "/" + f).c_str(), &st) == 0) bytes += st.st_size;
  std::printf("backup of a firm of %d cases (%d A/R transactions, %.0f MB of data files), best of 3\n", cases,
              2 * cases, bytes / 1e6);
  std::printf("  cp     %7.2f s\n", best_cp);
  std::printf("  cp and sync of the copies %7.2f s\n", best_cp_sync);
  std::printf("  backup %7.2f s (snapshots, integrity checks, record counts, synced)   cp / backup: %.2f "
              "(target >= 0.8); cp and sync / backup: %.2f\n",
              best_backup, best_cp / best_backup, best_cp_sync / best_backup);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int headers = argc > 1 ? std::atoi(argv[1]) : 200000;
  const int cases = argc > 2 ? std::atoi(argv[2]) : 100000;
  const std::string dir = zt::test::make_temp_dir("zt-bench-csv");
  if (const char* keep = std::getenv("ZT_BENCH_KEEP"); keep != nullptr) std::printf("in %s\n", dir.c_str());
  int status = headers_bench(dir, headers);
  if (status == 0) status = backup_bench(dir, cases);
  if (std::getenv("ZT_BENCH_KEEP") == nullptr) run({"rm", "-rf", dir});
  return status;
}
