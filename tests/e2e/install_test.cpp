// make install into a staging directory and make package, run as the
// Makefile runs them, and the installed result used as a user would.
#include <sys/wait.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "package_programs.h"  // the build's list of programs

#include "tests/support/program_run.h"
#include "util/program_options.h"

namespace zt {
namespace {

using test::ProgramRun;
using test::RunResult;

// Drives the install and package scripts through the shell and checks what they leave behind. Both
// tests compare a set of relative file names with the one expected_files builds: the first walks a
// staging directory, the second parses a package's listing. The install test goes on to run an
// installed program and format the manual pages; the package test goes on to the control fields
// and lintian. Each script must succeed before its results are looked at, and a missing optional
// tool skips only the checks that follow.
const std::string kBuild = std::string(ZT_BIN_DIR) + "/..";
const std::string kSource = ZT_SOURCE_DIR;

const auto& kPrograms = kPackagePrograms;  // as the build lists them
const char* const kSection5[] = {"zt-columns", "zt-definitions", "zt.prn", "zt-workstation"};

// Runs a shell command; its standard output, and its exit status in *status.
std::string shell(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  // When popen fails, *status keeps the caller's value, so the -1 both tests start with makes
  // their first ASSERT_EQ fail.
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose gives a wait status, not an exit code: a command ending with exit 2 becomes 2, one
  // killed by a signal becomes -1.
  int rc = pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// The files below `root`, relative to it, one per line ("usr/bin/pnsales").
std::set<std::string> files_below(const std::string& root) {
  int status = 0;
  // Only regular files are listed, so directories and symbolic links don't count. sed turns
  // "./usr/bin/pnsales" into "usr/bin/pnsales"; if cd fails, the set comes back empty.
  std::istringstream in(shell("cd '" + root + "' && find . -type f | sed 's|^\\./||'", &status));
  std::set<std::string> files;
  for (std::string line; std::getline(in, line);) files.insert(line);
  return files;
}

// `prefix` has no leading slash, to match the relative names on the other side of the comparison:
// "usr/local" for the staged install, "usr" for the package.
std::set<std::string> expected_files(const std::string& prefix) {
  std::set<std::string> files;
  for (const char* p : kPrograms) {
    files.insert(prefix + "/bin/" + p);
    files.insert(prefix + "/share/man/man1/" + p + ".1.gz");
  }
  for (const char* p : kSection5) files.insert(prefix + "/share/man/man5/" + p + ".5.gz");
  files.insert(prefix + "/share/doc/zt-reports/README.md");
  files.insert(prefix + "/lib/systemd/system/ztdesk.service");
  // Five names by two extensions give ten example files, SALES.DAT to CSHDV.HST.
  for (const char* d : {"SALES", "MERCH", "SRVCE", "VESTRA", "CSHDV"})
    for (const char* ext : {".DAT", ".HST"}) files.insert(prefix + "/share/doc/zt-reports/examples/" + d + ext);
  return files;
}

class Install : public ::testing::Test {
 protected:
  std::string dir_ = test::make_temp_dir("zt-install");
  // The fixture is built anew for each test, and its directory goes even when an ASSERT or a skip
  // leaves the test early.
  ~Install() override { test::remove_tree(dir_); }
};

TEST_F(Install, IntoADestdirThenTheInstalledProgramsAndPagesWork) {
  const std::string dest = dir_ + "/dest";
  int status = -1;
  std::string out =
      shell("sh '" + kSource + "/tools/install.sh' '" + kBuild + "' '" + dest + "' /usr/local 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  // Comparing whole sets catches a stray file as well as a missing one.
  EXPECT_EQ(files_below(dest), expected_files("usr/local"));
  // Installed without the build's debugging information.
  for (const char* p : kPrograms) {
    std::string sections = shell("readelf -S '" + dest + "/usr/local/bin/" + p + "'", &status);
    EXPECT_EQ(sections.find(".debug_info"), std::string::npos) << p << " is not stripped";
    // Shows that readelf really read the binary; empty output would pass the check above.
    EXPECT_NE(sections.find(".text"), std::string::npos) << p;
  }
  std::string unit = shell("cat '" + dest + "/usr/local/lib/systemd/system/ztdesk.service'", &status);
  // The unit must name the final path, without the staging directory in front.
  EXPECT_NE(unit.find("ExecStart=/usr/local/bin/ztdesk --firm "), std::string::npos) << unit;

  RunResult v = ProgramRun(dest + "/usr/local/bin/pnsales", dir_).arg("--version").run();
  EXPECT_EQ(v.exit_status, 0) << v.describe();
  EXPECT_EQ(v.stdout_text, std::string("pnsales 6.0 (funeral home office reports ") + kPackageVersion + ")\n");

  if (system("man --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "man is not installed";
  std::vector<std::pair<std::string, std::string>> pages;  // path, name
  for (const char* p : kPrograms) pages.emplace_back(dest + "/usr/local/share/man/man1/" + p + ".1.gz", p);
  for (const char* p : kSection5) pages.emplace_back(dest + "/usr/local/share/man/man5/" + p + ".5.gz", p);
  for (const auto& [path, name] : pages) {
    SCOPED_TRACE(path);
    // Warnings of the formatter (a broken request, a bad font) fail the page.
    std::string text = shell("MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << text;
    // The page must open with its own name after a seven-blank indent. The empty
    // MAN_KEEP_FORMATTING lets man drop its overstrikes, which would break this match.
    EXPECT_NE(text.find("NAME\n       " + name + " - "), std::string::npos) << text;
    EXPECT_EQ(text.find("warning"), std::string::npos) << text;
  }
}

TEST_F(Install, PackageHoldsTheInstalledFilesAndDeclaresItsLibraries) {
  if (system("command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null") != 0)
    GTEST_SKIP() << "dpkg-deb or dpkg-shlibdeps is not installed";
  int status = -1;
  // Standard error is not merged here, because the output is used as the package's path.
  std::string deb = shell("sh '" + kSource + "/tools/package.sh' '" + kBuild + "' '" + dir_ + "'", &status);
  ASSERT_EQ(status, 0) << deb;
  while (!deb.empty() && deb.back() == '\n') deb.pop_back();
  // rfind from position 0 tests for a prefix; what follows the version is left open.
  EXPECT_EQ(deb.rfind(dir_ + "/zt-reports_" + kPackageVersion + "_", 0), 0u) << deb;

  std::istringstream listing(shell("dpkg-deb -c '" + deb + "'", &status));
  ASSERT_EQ(status, 0);
  std::set<std::string> files;
  for (std::string line; std::getline(listing, line);) {
    if (line.empty() || line[0] == 'd') continue;  // directories
    size_t at = line.find(" ./");
    // Skips the three characters of " ./", leaving "usr/bin/pnsales".
    if (at != std::string::npos) files.insert(line.substr(at + 3));
  }
  std::set<std::string> expected = expected_files("usr");
  // These two files belong to the package alone, so expected_files leaves them out.
  expected.insert("usr/share/doc/zt-reports/copyright");
  expected.insert("usr/share/doc/zt-reports/changelog.gz");
  EXPECT_EQ(files, expected);

  const std::string depends = shell("dpkg-deb -f '" + deb + "' Depends", &status);
  EXPECT_EQ(status, 0);
  // libpq5, libcairo2 and libfontconfig1 are loaded at run time, so no
  // binary names them: the package must still depend on them.
  for (const char* lib : {"libc6", "libsqlite3-0", "libncursesw6", "libstdc++6", "fonts-dejavu-core", "libpq5",
                          "libcairo2", "libfontconfig1"})
    EXPECT_NE(depends.find(lib), std::string::npos) << lib << " in " << depends;
  EXPECT_EQ(shell("dpkg-deb -f '" + deb + "' Package", &status), "zt-reports\n");

  if (system("command -v lintian >/dev/null") != 0) GTEST_SKIP() << "lintian is not installed";
  std::string report = shell("lintian --no-cfg '" + deb + "' 2>&1", &status);
  std::istringstream lines(report);
  // Only lintian's error lines fail the test; its warnings and exit status do not.
  for (std::string line; std::getline(lines, line);) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
}

}  // namespace
}  // namespace zt
