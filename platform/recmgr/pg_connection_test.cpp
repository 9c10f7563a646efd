#include "platform/recmgr/pg_connection.h"

#include <gtest/gtest.h>

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/recmgr_testutil.h"

namespace zt {
namespace {

// The files sharing a session each send a statement without waiting and
// collect its answer later, in any order, with other statements between.
TEST(PgConnection, KeepsEachSendersAnswerUntilItIsCollected) {
  const std::string server = test_server_conninfo();
  if (server.empty()) GTEST_SKIP() << "no test database server: set ZT_TEST_PGSERVER (make test starts one)";
  PgConnection c;
  ASSERT_EQ(c.connect(server, 3000), 0);
  const std::string sql = "SELECT $1::bigint";
  uint64_t first = 0, second = 0, failing = 0;
  ASSERT_EQ(c.send("value", sql, {PgParam::of_int8(1)}, &first), 0);
  ASSERT_EQ(c.send("value", sql, {PgParam::of_int8(2)}, &second), 0);
  ASSERT_EQ(c.send("fail", "SELECT 1 / ($1::bigint - 3)", {PgParam::of_int8(3)}, &failing), 0);
  PgResult between;
  ASSERT_EQ(c.exec("value", sql, {PgParam::of_int8(7)}, &between), 0);
  EXPECT_EQ(between.int8(0, 0), 7);
  PgResult r;
  ASSERT_EQ(c.collect(second, &r), 0);
  EXPECT_EQ(r.int8(0, 0), 2);
  EXPECT_EQ(c.collect(failing, &r), kStatusIoError);  // division by zero
  ASSERT_EQ(c.collect(first, &r), 0);
  EXPECT_EQ(r.int8(0, 0), 1);
  EXPECT_EQ(c.collect(first, &r), kStatusIoError);  // collected already

  // Answers nobody collects make room for newer ones; the oldest go.
  std::vector<uint64_t> tickets(20);
  for (size_t i = 0; i < tickets.size(); ++i)
    ASSERT_EQ(c.send("value", sql, {PgParam::of_int8(static_cast<int64_t>(100 + i))}, &tickets[i]), 0);
  EXPECT_EQ(c.collect(tickets.front(), &r), kStatusIoError);
  ASSERT_EQ(c.collect(tickets.back(), &r), 0);
  EXPECT_EQ(r.int8(0, 0), 119);
  ASSERT_EQ(c.collect(tickets[tickets.size() - 2], &r), 0);
  EXPECT_EQ(r.int8(0, 0), 118);
}

}  // namespace
}  // namespace zt
