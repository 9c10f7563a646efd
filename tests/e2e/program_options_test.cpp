// --help and --version of every binary of the package, answered before
// anything else (no firm, no terminal, no key script needed).
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "package_programs.h"  // the build's list of programs

#include "console/program_catalog.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"
#include "util/program_options.h"

namespace zt {
namespace {

using test::FirmBuilder;
using test::ProgramRun;
using test::RunResult;

// Each program's own version text ("" for none).
const std::map<std::string, std::string> kVersions = {
    {"pnsales", "6.0"},   {"pnmerch", "6.0"},   {"pnservice", "6.0"}, {"vestrasales", "6.0"}, {"cashadv", "6.0"},
    {"srvincome", "6.0"}, {"arcollect", "6.2"}, {"ztutil", ""},       {"helper", ""},      {"ztdesk", ""},
};

TEST(ProgramOptions, HelpAndVersionOfEveryBinary) {
  FirmBuilder firm;  // an empty directory: nothing is read
  for (const char* program : kPackagePrograms) {
    SCOPED_TRACE(program);
    const std::string name = program;
    ASSERT_TRUE(kVersions.count(name)) << "a program of the build with no version here";
    const std::string version = kVersions.at(name);
    RunResult v = ProgramRun(name, firm.dir()).arg("--version").unset("ZTKEYS").run();
    EXPECT_EQ(v.exit_status, 0) << v.describe();
    std::string own = version.empty() ? name : name + " " + version;
    EXPECT_EQ(v.stdout_text, own + " (funeral home office reports " + kPackageVersion + ")\n");
    EXPECT_EQ(v.stderr_text, "");
    EXPECT_TRUE(v.screens.empty());

    RunResult h = ProgramRun(name, firm.dir()).arg("--help").unset("ZTKEYS").run();
    EXPECT_EQ(h.exit_status, 0) << h.describe();
    EXPECT_EQ(h.stdout_text.rfind(name + ": ", 0), 0u) << h.stdout_text;
    EXPECT_NE(h.stdout_text.find("\nUsage: " + name), std::string::npos) << h.stdout_text;
    EXPECT_NE(h.stdout_text.find("See " + name + "(1)."), std::string::npos) << h.stdout_text;
    EXPECT_EQ(h.stderr_text, "");
  }
}

TEST(ProgramOptions, OneFreeArgumentKeepsItsMeaning) {
  FirmBuilder firm;
  firm.with_defaults();
  ASSERT_TRUE(firm.build());
  // One argument that is no option turns on trace; the program starts and
  // stops at its first missing definition file.
  for (const char* arg : {"-h", "t", "-"}) {
    RunResult r = ProgramRun("pnsales", firm.dir()).arg(arg).keys("x").run();
    EXPECT_EQ(r.stdout_text, "");
    EXPECT_EQ(r.exit_status, 1) << r.describe();
    EXPECT_TRUE(r.screen_contains("SALES.DAT")) << r.describe();
  }
  // What only looks like --help or --version is an option the program does
  // not know: a usage error before anything is read.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--HELP"}, {"--version "}, {"--help", "--version"}}) {
    RunResult r = ProgramRun("pnsales", firm.dir()).args(args).keys("x").run();
    EXPECT_EQ(r.stdout_text, "");
    EXPECT_EQ(r.exit_status, 2) << r.describe();
    EXPECT_NE(r.stderr_text.find("pnsales: unknown option " + args.front()), std::string::npos) << r.stderr_text;
    EXPECT_TRUE(r.screens.empty());
  }
}

// The build's list of programs and the descriptions agree: a program the
// build makes has a description (its options, help page and manual page),
// and each description is of a program the build makes.
TEST(ProgramOptions, EveryProgramOfTheBuildIsDescribed) {
  std::set<std::string> built(std::begin(kPackagePrograms), std::end(kPackagePrograms));
  std::set<std::string> described;
  for (const ProgramDescription& p : package_programs()) described.insert(p.name);
  EXPECT_EQ(built, described);
  for (const char* report : {"pnsales", "pnmerch", "pnservice", "vestrasales", "cashadv", "srvincome", "arcollect"})
    EXPECT_TRUE(built.count(report)) << report;
}

}  // namespace
}  // namespace zt
