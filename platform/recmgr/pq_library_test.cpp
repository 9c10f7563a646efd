#include "platform/recmgr/pq_library.h"

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/recmgr_testutil.h"

namespace zt {
namespace {

// Puts the real client library back however the test ends.
struct RealLibraryAfter {
  ~RealLibraryAfter() { pq_library().set_soname_for_tests("libpq.so.5"); }
};

// Without a usable client library every file on the server answers as an
// unreachable server does, and the loader says which library failed and
// how; the real library then reaches the same server.  With the test
// server the failure can only be the library's.
TEST(PqLibrary, AMissingLibraryIsAnUnreachableServerWithTheReason) {
  const std::string server = test_server_conninfo();
  EngineChoice choice(server.empty() ? Engine::kSqlite : Engine::kServer);
  if (server.empty()) setenv("ZTSERVER", "host=/nonexistent/zt-no-server dbname=zt connect_timeout=3", 1);
  RealLibraryAfter restore;
  const std::string path = make_scratch_dir() + "/cases";
  const std::string spec = build_file_spec(20, {{{1, 10}}});

  struct Case {
    const char* soname;
    const char* reason;
  };
  const Case cases[] = {
      {"libzt-absent-pq.so.5", "cannot load libzt-absent-pq.so.5: cannot open shared object file"},
      {"libm.so.6", "libm.so.6 has no function PQclear"},
      {"./libpq.so.5", "cannot load \"./libpq.so.5\": not a soname"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soname);
    pq_library().set_soname_for_tests(c.soname);
    EXPECT_EQ(pq_library().failure(), "");  // nothing tried yet
    EXPECT_EQ(create_file(path, spec), kStatusServerUnreachable);
    EXPECT_EQ(pq_library().table(), nullptr);
    EXPECT_EQ(pq_library().failure().rfind(c.reason, 0), 0u) << pq_library().failure();
  }

  pq_library().set_soname_for_tests("libpq.so.5");
  ASSERT_NE(pq_library().table(), nullptr);
  EXPECT_EQ(pq_library().failure(), "");
  if (!server.empty()) {
    EXPECT_EQ(create_file(path, spec), kStatusOk);
  }
}

}  // namespace
}  // namespace zt
