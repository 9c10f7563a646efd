// The seven report programs against installations and data that are not as
// they should be: missing or short set-up files, damaged records, odd
// amounts and dates, printers that fail, definition files that are not text
// and key scripts that stop early.  Every run must end on its own within
// the timeout, with its exit status and a clear message, and must leave the
// firm's data files as they were (except a detail record the operator asked
// to create).
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/layout.h"
#include "platform/recmgr/data_file.h"
#include "tests/support/case_specs.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"

namespace zt::test {
namespace {

enum Kind { kPreneed = 1, kAtNeed = 2, kCollection = 4, kEngine = kPreneed | kAtNeed, kAll = 7 };

struct Program {
  const char* name;
  Kind kind;
  const char* column_file;  // nullptr for arcollect
  int column_lines;
  const char* histogram_file;
  // The dialogue up to the printer, with the A/R answer in place of "?".
  std::string dialogue;
};

const Program kPrograms[] = {
    {"pnsales", kPreneed, "SALES.DAT", 11, "SALES.HST", "<Enter>Y96<Enter>DP"},
    {"pnmerch", kPreneed, "MERCH.DAT", 6, "MERCH.HST", "<Enter>Y96<Enter>DP"},
    {"pnservice", kPreneed, "SRVCE.DAT", 12, "SRVCE.HST", "<Enter>Y96<Enter>DP"},
    {"vestrasales", kAtNeed, "VESTRA.DAT", 18, "VESTRA.HST", "?<Enter>Y96<Enter>P"},
    {"cashadv", kAtNeed, "CSHDV.DAT", 12, "CSHDV.HST", "?<Enter>Y96<Enter>DP"},
    {"srvincome", kAtNeed, "SRVCE.DAT", 12, "SRVCE.HST", "?<Enter>Y96<Enter>DP"},
    {"arcollect", kCollection, nullptr, 0, nullptr, "<Enter><Enter>P"},
};

// Every column takes all sale, cash advance and credit accounts.
std::string column_file(int lines) {
  std::string s = "; columns\n";
  for (int i = 0; i < lines; ++i) s += "1000-5999\n";
  return s;
}
const char kHistogram[] = "0,1000-5999/All\n100,1000-5999\n1000,1000-5999\n";

// A preneed contract and an at-need case in 1996, each with lines of every
// table, and an open A/R balance on the at-need case.
CaseSpec preneed_case() {
  CaseSpec c = preneed_contract("PRENEED PAT", "P-1", pdate(1996, 3, 5), 1, "MAIN", "ABC");
  c.services = {amount_line(4000, 1200, 16)};
  c.merchandise = {merchandise_line(4700, 2000, 800)};
  c.cash_advances = {amount_line(5000, 150)};
  c.credits = {amount_line(4950, 100)};
  return c;
}

CaseSpec at_need_case() {
  CaseSpec c;
  c.record_type = 'R';
  c.name = "ATNEED AL";
  c.account = "96-001";
  c.case_date = pdate(1996, 3, 6);
  c.group = "MAIN";
  c.director = "ABC";
  c.service_type = "TR";
  c.services = {amount_line(4000, 900)};
  c.merchandise = {merchandise_line(4700, 1500, 600)};
  c.cash_advances = {amount_line(4510, 75)};
  c.credits = {amount_line(4950, 50)};
  return c;
}

ArSpec charge(const CaseSpec& c, float amount, PackedDate date = pdate(1996, 3, 10)) {
  ArSpec a;
  a.name = c.name;
  a.account = c.account;
  a.date = date;
  a.description = "CHARGE";
  a.amount = amount;
  a.gl_account = 4000;
  return a;
}

// What a situation does to the standard firm before and around the run.
struct Firm {
  CaseSpec preneed = preneed_case();
  CaseSpec at_need = at_need_case();
  float ar_amount = 500;
  bool standard_locations = true;
  bool standard_printer = true;
  std::vector<std::string> omit;
  std::map<std::string, std::string> env;
};

struct Situation {
  std::string label;
  int programs = kAll;
  const char* only = nullptr;            // one program of those kinds                          // Kind bits
  std::function<void(Firm&)> prepare;    // before the firm is built
  std::function<void(FirmBuilder&, Firm&, const Program&)> damage;  // after it is built
  int status = 0;
  std::string message;  // on some screen; "@" stands for the firm directory
  std::string ar_answer = "N";
  std::string after_printer = std::string(16, 'x');  // keys after the dialogue
  std::string changed_file;  // the one data file the run may change
  bool no_print = false;     // the dialogue stops before the printer
  bool whole_keys = false;   // `keys` replaces the dialogue and the keys after it
  std::string keys;
  bool trace = false;        // started with one argument
  std::function<void(const FirmBuilder&, const RunResult&)> check;  // further checks
  bool disk_only = false;    // about directories on disk: left out when the firm is on a database server
};

// A status of 0 or 1: the program may refuse the input or live with it.
constexpr int kZeroOrOne = -2;

void build(FirmBuilder& firm, const Program& p, Firm& f) {
  if (f.standard_locations) firm.add_location(LocationSpec{});
  if (f.standard_printer) firm.with_report_printer();
  if (p.column_file != nullptr)
    firm.add_file(p.column_file, column_file(p.column_lines)).add_file(p.histogram_file, kHistogram);
  for (const std::string& o : f.omit) firm.omit_file(o);
  firm.add_director({"ABC", "ALICE B CARTER"});
  firm.add_case(f.preneed).add_case(f.at_need);
  if (std::find(f.omit.begin(), f.omit.end(), "ar") == f.omit.end()) firm.add_ar(charge(f.at_need, f.ar_amount));
  ASSERT_TRUE(firm.build());
}

// The firm's files other than the printer output and the sort files.
std::map<std::string, std::string> data_files(const std::string& dir) {
  std::map<std::string, std::string> files;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return files;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || name.rfind("lpt", 0) == 0) continue;
    if (name.find("sort.tmp") != std::string::npos) continue;
    struct stat st;
    std::string path = dir + "/" + name;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files[name] = read_file(path);
  }
  ::closedir(d);
  return files;
}

std::string replace_all(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

void run_situation(const Program& p, const Situation& s) {
  if (s.disk_only && data_on_server()) return;
  SCOPED_TRACE(std::string(p.name) + ": " + s.label);
  FirmBuilder firm;
  Firm f;
  if (s.prepare) s.prepare(f);
  build(firm, p, f);
  if (s.damage) s.damage(firm, f, p);
  std::map<std::string, std::string> before = data_files(firm.dir());

  std::string keys = replace_all(p.dialogue, "?", s.ar_answer);
  if (s.no_print) keys = keys.substr(0, keys.size() - 1);
  keys += s.after_printer;
  if (s.whole_keys) keys = s.keys;
  ProgramRun run(p.name, firm.dir());
  if (s.trace) run.arg("t");
  run.keys(keys).clock("1996-10-15 10:00").timeout(20);
  for (const auto& [k, v] : f.env) run.env(k, replace_all(v, "@", firm.dir()));
  RunResult r = run.run();

  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.signal, 0) << r.describe();
  if (s.status == kZeroOrOne) {
    EXPECT_TRUE(r.exit_status == 0 || r.exit_status == 1) << r.describe();
  } else {
    EXPECT_EQ(r.exit_status, s.status) << r.describe();
  }
  if (!s.message.empty()) {
    std::string message = replace_all(s.message, "@", firm.dir());
    if (p.column_file != nullptr) {
      bool histogram = std::string(s.label).find("histogram") != std::string::npos;
      message = replace_all(message, "%s", histogram ? p.histogram_file : p.column_file);
    }
    EXPECT_TRUE(r.screen_contains(message)) << "no \"" << message << "\"\n" << r.describe();
  }
  EXPECT_EQ(r.stderr_text, s.status == 3 ? "key script exhausted\n" : "") << r.describe();
  std::map<std::string, std::string> after = data_files(firm.dir());
  for (const auto& [name, bytes] : before) {
    if (name == s.changed_file) continue;
    EXPECT_TRUE(after.count(name) && after[name] == bytes) << name << " changed";
  }
  // A run that ended normally leaves no sort file behind.
  // (Wherever the record manager keeps its files.)
  if (r.exit_status == 0) {
    for (const char* sort : {"arsort.tmp", "fdsort.tmp"}) {
      bool exists = true;
      EXPECT_EQ(data_file_exists(firm.path(sort), &exists), 0);
      EXPECT_FALSE(exists) << sort << " left behind";
    }
  }
  if (s.check) s.check(firm, r);
}

Situation row(std::string label, int programs, int status, std::string message) {
  Situation s;
  s.label = std::move(label);
  s.programs = programs;
  s.status = status;
  s.message = std::move(message);
  return s;
}

// Rewrites the printer_no of the workstation's first printer entry.
void set_printer_no(FirmBuilder& firm, int no) {
  std::string ws = read_file(firm.path("info.000"));
  set_i16(reinterpret_cast<uint8_t*>(ws.data()) + workstation::printer_list.entry(0), printer_entry::printer_no,
          static_cast<int16_t>(no));
  write_file(firm.path("info.000"), ws);
}

// Situations of the set-up files and the printer, which every program meets
// the same way.
std::vector<Situation> setup_situations() {
  std::vector<Situation> v;
  Situation s = row("zt.prn missing", kAll, 1, "Error opening zt.prn - 2");
  s.damage = [](FirmBuilder& firm, Firm&, const Program&) { std::remove(firm.path("zt.prn").c_str()); };
  v.push_back(s);
  s = row("zt.prn shorter than the record", kAll, 1, "Error reading printer file");
  s.damage = [](FirmBuilder& firm, Firm&, const Program&) { write_file(firm.path("zt.prn"), std::string(100, 'A')); };
  v.push_back(s);
  for (int no : {-1, 5, -32768}) {
    s = row("printer_no outside zt.prn", kAll, 1, "Error reading printer file");
    s.damage = [no](FirmBuilder& firm, Firm&, const Program&) { set_printer_no(firm, no); };
    v.push_back(s);
  }
  // Names, set-up strings, port and kinds filled to their width, margins -1.
  s = row("printer records without zero bytes", kAll, 0, "");
  s.damage = [](FirmBuilder& firm, Firm&, const Program&) {
    write_file(firm.path("zt.prn"), std::string(printer_def::kLength, '\xFF'));
    std::string ws = read_file(firm.path("info.000"));
    ws.replace(workstation::printer_list.entry(0) + 2, workstation::printer_list.stride - 2,
               workstation::printer_list.stride - 2, '\xFF');
    write_file(firm.path("info.000"), ws);
  };
  s.check = [](const FirmBuilder&, const RunResult& r) {
    EXPECT_EQ(r.printer.substr(0, 64), std::string(64, '\xFF')) << r.describe();
  };
  v.push_back(s);
  s = row("workstation file missing", kAll, 1, "Error opening @/info.000 - 2");
  s.check = nullptr;
  s.damage = [](FirmBuilder& firm, Firm&, const Program&) { std::remove(firm.path("info.000").c_str()); };
  s.no_print = true;
  v.push_back(s);
  s = row("workstation file short", kAll, 1, "Error reading @/info.000");
  s.damage = [](FirmBuilder& firm, Firm&, const Program&) { write_file(firm.path("info.000"), std::string(679, '\0')); };
  s.no_print = true;
  v.push_back(s);
  s = row("location file empty", kAll, 1, "Error reading @/info - 4 (key not found), please run INFO");
  s.prepare = [](Firm& f) { f.standard_locations = false; };
  s.no_print = true;
  v.push_back(s);
  s = row("location file missing", kAll, 1, "Error opening @/info");
  s.prepare = [](Firm& f) {
    f.standard_locations = false;
    f.omit.push_back("info");
  };
  s.no_print = true;
  v.push_back(s);
  for (const char* port : {"@", "/dev/full", "|exit 1"}) {
    s = row(std::string("printer port fails: ") + port, kAll, 1, "Printer error...fix it and press any key to continue or QUIT");
    s.prepare = [port](Firm& f) { f.env["ZTLPT1"] = port; };
    // A command that ends early may be noticed at the set-up string or only
    // at the end of the report: a retry (or the statistics answer), QUIT.
    s.after_printer = "N<F3><F3><F3>";
    v.push_back(s);
  }
  return v;
}

// Damaged or odd records: the report is printed, whatever it shows.
std::vector<Situation> record_situations() {
  std::vector<Situation> v;
  for (int location : {0, -1, 26, 32767}) {
    Situation s = row("case location " + std::to_string(location), kAll, 0, "");
    s.prepare = [location](Firm& f) {
      f.preneed.location = location;
      f.at_need.location = location;
    };
    s.after_printer = std::string(24, 'x');
    v.push_back(s);
  }
  Situation s = row("name and group without zero byte, bytes of 0x80 and above", kAll, 0, "");
  s.prepare = [](Firm& f) {
    for (CaseSpec* c : {&f.preneed, &f.at_need}) {
      c->name = std::string(30, '\xE9');
      c->group = std::string(16, '\xFF');
      c->director = "\x80\x81\x82";
    }
    f.at_need.name[0] = 'A';
    f.at_need.account = std::string(9, '\xB0');
  };
  v.push_back(s);
  s.label = "the same with the trace";
  s.trace = true;
  s.programs = kEngine;
  v.push_back(s);
  const float kOdd[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                        1e30f};
  for (float amount : kOdd) {
    s = row("amounts of " + std::to_string(amount), kAll, 0, "");
    s.prepare = [amount](Firm& f) {
      for (CaseSpec* c : {&f.preneed, &f.at_need}) {
        for (auto* lines : {&c->services, &c->credits, &c->cash_advances})
          for (LineSpec& l : *lines) l.amount = amount;
        for (LineSpec& l : c->merchandise) l.sale = l.cost = amount;
        c->tax1_amount = c->tax2_amount = amount;
        c->tax1_rate = c->tax2_rate = amount;
      }
      f.ar_amount = amount;
    };
    s.ar_answer = "Y";
    s.after_printer = "Y" + std::string(8, 'x');  // with the statistics
    v.push_back(s);
  }
  for (PackedDate date : {pdate(1996, 13, 5), pdate(1996, 3, 0), pdate(1996, 3, 99),
                          static_cast<PackedDate>(0xFFFFFFFF)}) {
    s = row("date " + std::to_string(date), kAll, 0, "");
    s.prepare = [date](Firm& f) {
      f.preneed.contract_date = date;
      f.at_need.case_date = date;
    };
    s.damage = [date](FirmBuilder& firm, Firm& f, const Program&) {
      ArSpec a = charge(f.at_need, 20, date);
      a.gl_account = 1110;
      firm.add_ar(a);
      ASSERT_TRUE(firm.build());
    };
    s.ar_answer = "Y";
    v.push_back(s);
  }
  // The detail record is missing: N skips the case, Y creates an empty one.
  // arcollect's gathering ends there, and its report says it is
  // incomplete.
  s = row("detail missing, not created", kEngine, 0, "Can't find record for");
  s.prepare = [](Firm& f) { f.preneed.with_detail = f.at_need.with_detail = false; };
  v.push_back(s);
  s = row("detail missing, not created, arcollect", kCollection, 1, "Can't find record for");
  s.prepare = [](Firm& f) { f.preneed.with_detail = f.at_need.with_detail = false; };
  v.push_back(s);
  s = row("detail missing, created", kAll, 0, "Create one and proceed? (Y/N)");
  s.prepare = [](Firm& f) { f.preneed.with_detail = f.at_need.with_detail = false; };
  s.after_printer = "xYxYxYxxxxxx";
  s.changed_file = "zt2";
  s.check = [](const FirmBuilder& firm, const RunResult& r) {
    EXPECT_GE(firm.record_count("zt2"), 1) << r.describe();
  };
  v.push_back(s);
  return v;
}

// The A/R file or its directory missing.
std::vector<Situation> receivables_situations() {
  std::vector<Situation> v;
  // The operator asked for the A/R transactions: a gathering that fails
  // ends the run with exit status 1.
  Situation s = row("A/R file missing", kAtNeed, 1, "Error opening @/ar - 12");
  s.prepare = [](Firm& f) { f.omit.push_back("ar"); };
  s.ar_answer = "Y";
  s.check = [](const FirmBuilder&, const RunResult& r) { EXPECT_EQ(r.printer, "<SETUP-R>"); };
  v.push_back(s);
  // The preneed sales report looks up each contract's A/R entry.
  s = row("A/R file missing", kPreneed, 0, "error opening @/ar - 12");
  s.prepare = [](Firm& f) { f.omit.push_back("ar"); };
  s.only = "pnsales";
  v.push_back(s);
  // The sort file beside the A/R file cannot be made.
  s = row("A/R directory missing", kAtNeed, 1, "error creating @/nowhere/arsort.tmp - 25");
  s.prepare = [](Firm& f) { f.env["ZTARPT"] = "@/nowhere"; };
  s.disk_only = true;  // a file on the server needs no directory
  s.ar_answer = "Y";
  s.check = [](const FirmBuilder&, const RunResult& r) { EXPECT_EQ(r.printer, "<SETUP-R>"); };
  v.push_back(s);
  s.programs = kPreneed;
  s.only = "pnsales";
  s.status = 0;
  s.message = "error opening @/nowhere/ar - 12";
  s.check = nullptr;
  v.push_back(s);
  s = row("A/R directory missing", kCollection, 1, "error opening @/nowhere/ar - 12");
  s.prepare = [](Firm& f) { f.env["ZTARPT"] = "@/nowhere"; };
  s.no_print = true;
  v.push_back(s);
  return v;
}

// Definition files that are not what they should be.
std::vector<Situation> definition_situations() {
  std::vector<Situation> v;
  struct Bad {
    const char* label;
    bool histogram;
    std::string content;  // "" with `directory`
    bool directory;
    int status;
    const char* message;  // "%s" is the file's name
  };
  std::string binary;  // no line feed within the first 99 bytes
  for (int i = 128; i < 256 + 10; ++i) binary += static_cast<char>(i);
  std::string binary_lines;
  for (int i = 0; i < 40; ++i) binary_lines += std::string("\x80\xFF-\x01+,\xFE-/\0\x7F") + char(i) + "\n";
  const Bad bad[] = {
      {"column file is a directory", false, "", true, 1, "Can't open %s, error 21"},
      {"histogram file is a directory", true, "", true, 1, "Can't open %s, error 21"},
      {"column file empty", false, "", false, 1, "Invalid %s format: not enough lines."},
      {"histogram file empty", true, "", false, 0, ""},
      {"column file binary", false, binary, false, 1, "Invalid %s format: line 1 too long."},
      {"histogram file binary", true, binary, false, 1, "Invalid %s format: line 1 too long."},
      {"column file binary lines", false, binary_lines, false, kZeroOrOne, ""},
      {"histogram file binary lines", true, binary_lines, false, kZeroOrOne, ""},
      {"histogram bounds not numbers", true, "nan,1000-5999/A\n1e999,1000-5999\n-1e999,1000-5999\n"
                                             "0,-32768-99999999/B\n1e30,0-0\n", false, 0, ""},
  };
  for (const Bad& b : bad) {
    Situation s = row(b.label, kEngine, b.status, "");
    s.message = b.message;
    s.damage = [b](FirmBuilder& firm, Firm&, const Program& p) {
      std::string path = firm.path(b.histogram ? p.histogram_file : p.column_file);
      std::remove(path.c_str());
      if (b.directory) {
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
      } else {
        ASSERT_TRUE(write_file(path, b.content));
      }
    };
    s.no_print = b.status == 1;
    v.push_back(s);
  }
  return v;
}

// The rows whose label begins with `prefix`.
std::vector<Situation> starting(const std::vector<Situation>& all, const std::string& prefix) {
  std::vector<Situation> v;
  for (const Situation& s : all)
    if (s.label.rfind(prefix, 0) == 0) v.push_back(s);
  return v;
}

// A key script that ends before the program is done: status 3, no hang.
std::vector<Situation> key_situations() {
  std::vector<Situation> v;
  Situation s = row("no keys at all", kAll, 3, "");
  s.whole_keys = true;
  v.push_back(s);
  s = row("keys end at the statistics question", kEngine, 3, "");
  s.after_printer = "";
  s.ar_answer = "Y";
  v.push_back(s);
  return v;
}

void run_all(const std::vector<Situation>& situations) {
  for (const Program& p : kPrograms)
    for (const Situation& s : situations)
      if ((s.programs & p.kind) && (s.only == nullptr || std::string(s.only) == p.name)) run_situation(p, s);
}

TEST(RobustSetup, SetUpFiles) {
  std::vector<Situation> v;
  for (const Situation& s : setup_situations())
    if (s.label.rfind("printer port", 0) != 0) v.push_back(s);
  run_all(v);
}
TEST(RobustSetup, PrinterPortFails) { run_all(starting(setup_situations(), "printer port")); }
TEST(RobustRecords, CaseLocations) { run_all(starting(record_situations(), "case location")); }
TEST(RobustRecords, TextsWithoutEnd) {
  run_all(starting(record_situations(), "name and")); run_all(starting(record_situations(), "the same"));
}
TEST(RobustRecords, OddAmounts) { run_all(starting(record_situations(), "amounts")); }
TEST(RobustRecords, OddDates) { run_all(starting(record_situations(), "date")); }
TEST(RobustRecords, DetailMissing) { run_all(starting(record_situations(), "detail")); }
TEST(RobustKeys, ScriptEndingInTheDialogue) { run_all(key_situations()); }
TEST(RobustRecords, ReceivablesMissing) { run_all(receivables_situations()); }
TEST(RobustDefinitions, DefinitionFilesNotText) { run_all(definition_situations()); }

}  // namespace
}  // namespace zt::test
