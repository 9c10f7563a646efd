// The fixture of the ztutil tests: a fresh firm directory, and the real
// ztutil binary run there with a clean environment.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"

namespace zt::test {

class ZtutilRunTest : public ::testing::Test {
 protected:
  // ztutil with `args`; `env` adds settings to the clean environment.
  RunResult ztutil(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
    ProgramRun run("ztutil", firm.dir());
    for (std::string& a : args) run.arg(std::move(a));
    for (auto& [name, value] : env) run.env(name, value);
    return run.run();
  }
  std::string path(const std::string& name) const { return firm.path(name); }

  FirmBuilder firm;  // only its fresh directory
};

}  // namespace zt::test
