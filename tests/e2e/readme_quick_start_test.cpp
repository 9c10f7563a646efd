// The README's quick start, key for key: the keys are read from README.md
// itself, so that the text and the program cannot drift apart.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/program_run.h"

namespace zt {
namespace {

using test::ProgramRun;
using test::RunResult;

// The indented line that follows the sentence introducing the keys.
std::string quick_start_keys() {
  std::ifstream in(std::string(ZT_SOURCE_DIR) + "/README.md");
  std::string line;
  bool after = false;
  while (std::getline(in, line)) {
    if (line.find("For a first report type these keys") != std::string::npos) after = true;
    if (after && line.rfind("    ", 0) == 0) return line.substr(4);
  }
  return "";
}

TEST(ReadmeQuickStart, TheKeysAsWrittenPrintTheReportOnTheDemoFirm) {
  const std::string keys = quick_start_keys();
  ASSERT_FALSE(keys.empty()) << "README.md lost its quick start keys";
  std::string dir = test::make_temp_dir("zt-readme");
  RunResult demo = ProgramRun("ztutil", dir).arg("demo").arg(dir).run();
  ASSERT_EQ(demo.exit_status, 0) << demo.describe();

  // Today's date as the README's reader has it: 95 still means 1995.
  RunResult r = ProgramRun("pnsales", dir).keys(keys).clock("2026-12-24 09:00").run();
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(r.stderr_text, "");  // in particular no "key script exhausted"
  EXPECT_NE(r.printer.find("Preneed Sales Summary Report For the Third Quarter, 1995"), std::string::npos)
      << test::visible(r.printer.substr(0, 2000));
  EXPECT_NE(r.printer.find("For ALL Locations"), std::string::npos);
  EXPECT_TRUE(r.screen_contains("Do you want statistics? (Y/N) N")) << r.describe();
  test::remove_tree(dir);
}

// The indented block of "Running reports from cron" that starts with
// "#!/bin/sh": the script shown whole.
std::string cron_script() {
  std::ifstream in(std::string(ZT_SOURCE_DIR) + "/README.md");
  std::string line, script;
  bool section = false, inside = false;
  while (std::getline(in, line)) {
    if (line == "## Running reports from cron") section = true;
    else if (section && line.rfind("## ", 0) == 0) break;
    if (section && line == "    #!/bin/sh") inside = true;
    if (!inside) continue;
    if (line.rfind("    ", 0) != 0 && !line.empty()) break;
    script += (line.empty() ? "" : line.substr(4)) + "\n";
  }
  return script;
}

// The files of the directory whose names end in `ext`.
std::vector<std::string> files_ending(const std::string& dir, const std::string& ext) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
      found.push_back(e.path().string());
  }
  return found;
}

// README's cron script, run as written on the demo firm with cron's bare
// environment and no terminal: last month's PDF and CSV.
TEST(ReadmeCron, TheScriptAsWrittenWritesLastMonthsPdfAndCsv) {
  const std::string script = cron_script();
  ASSERT_NE(script.find("pnsales --month last"), std::string::npos) << "README.md lost its cron script:\n" << script;
  std::string dir = test::make_temp_dir("zt-cron");
  RunResult demo = ProgramRun("ztutil", dir).arg("demo").arg(dir).run();
  ASSERT_EQ(demo.exit_status, 0) << demo.describe();
  const std::string reports = dir + "/reports";
  std::filesystem::create_directory(reports);
  ASSERT_TRUE(test::write_file(dir + "/monthly-pnsales.sh", script));

  // October 5, 1995: last month is September, which the demo firm has.
  RunResult r = ProgramRun("/bin/sh", dir)
                    .without_key_script()
                    .unset("ZTLPT1")
                    .unset("ZTLPT2")
                    .unset("ZTLPT3")
                    .env("PATH", std::string(ZT_BIN_DIR) + ":/usr/bin:/bin")
                    .env("REPORTS", reports)
                    .env("ACCOUNTANT", "")
                    .clock("1995-10-05 06:15")
                    .arg(dir + "/monthly-pnsales.sh")
                    .run();
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(r.stdout_text, "");
  const std::vector<std::string> pdfs = files_ending(reports, ".pdf");
  const std::vector<std::string> csvs = files_ending(reports, ".csv");
  ASSERT_EQ(pdfs.size(), 1u);
  ASSERT_EQ(csvs.size(), 1u);
  EXPECT_EQ(test::read_file(pdfs[0]).substr(0, 5), "%PDF-");
  const std::string csv = test::read_file(csvs[0]);
  EXPECT_NE(csv.find("1995-09-"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("1995-08-"), std::string::npos) << csv;
  test::remove_tree(dir);
}

}  // namespace
}  // namespace zt
