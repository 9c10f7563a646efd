// Test support for the record manager: Create specifications built from a
// short description, the case header file's definition, and the fixture
// that runs a test once on each storage engine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zt {

struct TestSegment {
  uint16_t position;  // counted from 1
  uint16_t length;
  uint16_t flags = 0;  // kSegMoreSegments is added where another segment follows
  uint8_t type = 0;    // an extended type other than 0 adds kSegExtendedType
  uint8_t null_value = 0;
};

using TestKey = std::vector<TestSegment>;

// A Create specification.  When any segment asks for the alternate
// collating sequence, the upper-case sequence "UPPERALT" is appended.
std::string build_file_spec(uint16_t record_length, const std::vector<TestKey>& keys, uint16_t file_flags = 0);

// The case header file: 937 bytes, 13 keys as the package defines them.
std::string case_header_file_spec();

// Creates a file with `spec` at `path` (replacing one); returns the status.
[[nodiscard]] int create_file(const std::string& path, const std::string& spec);

// A fresh temporary directory.
std::string make_scratch_dir();

// The storage engines a test runs on.
enum class Engine { kSqlite, kServer };

// The connection string of the database server the tests may use
// (ZT_TEST_PGSERVER; `make test` starts a throwaway server and sets it),
// or "" when there is none.
std::string test_server_conninfo();

// Points the record manager at `engine` (ZTSERVER unset, or set to the
// test server) until the object goes; `available()` is false when the
// server is wanted and no test server is configured.
class EngineChoice {
 public:
  explicit EngineChoice(Engine engine);
  ~EngineChoice();
  EngineChoice(const EngineChoice&) = delete;
  EngineChoice& operator=(const EngineChoice&) = delete;
  bool available() const { return available_; }

 private:
  bool had_ = false;
  std::string saved_;
  bool available_ = true;
};

// A test run once per engine: INSTANTIATE_ENGINES(Suite).  The server's
// run is skipped, with the reason, when no test server is configured.
class EngineTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override;
  void TearDown() override { choice_.reset(); }
  Engine engine() const { return GetParam(); }

 private:
  std::unique_ptr<EngineChoice> choice_;
};

std::string engine_name(const ::testing::TestParamInfo<Engine>& info);

// A fixture of its own run once per engine (INSTANTIATE_ENGINES): the
// engine is chosen before the fixture's SetUp and given up after its
// TearDown; the server's run is skipped, with the reason, when no test
// server is configured.
template <typename Fixture>
class OnEachEngine : public Fixture, public ::testing::WithParamInterface<Engine> {
 protected:
  void SetUp() override {
    choice_ = std::make_unique<EngineChoice>(GetParam());
    if (!choice_->available())
      GTEST_SKIP() << "no test database server: set ZT_TEST_PGSERVER to a connection string (make test starts one)";
    Fixture::SetUp();
  }
  void TearDown() override {
    if (choice_->available()) Fixture::TearDown();
    choice_.reset();
  }

 private:
  std::unique_ptr<EngineChoice> choice_;
};

#define INSTANTIATE_ENGINES(suite) \
  INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::Values(::zt::Engine::kSqlite, ::zt::Engine::kServer), \
                           ::zt::engine_name)

}  // namespace zt
