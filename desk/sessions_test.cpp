// Sessions end after their idle time; failed logins slow the next ones,
// per user and per address, and a good login clears the count.
#include "desk/sessions.h"

#include <thread>

#include <gtest/gtest.h>

namespace zt::desk {
namespace {

TEST(Sessions, TokensAreRandomAndEndWhenIdleOrClosed) {
  // The idle limit is far below the absolute one, so the time-out at the end of this test can come
  // only from idleness.
  SessionStore store(std::chrono::seconds(1), std::chrono::seconds(60));
  Session a, b;
  std::string ta = store.open("mary", "h1", &a), tb = store.open("mary", "h1", &b);
  EXPECT_EQ(ta.size(), 64u);
  EXPECT_NE(ta, tb);
  EXPECT_NE(a.csrf, b.csrf);
  EXPECT_NE(a.csrf, ta);
  ASSERT_TRUE(store.use(ta));
  EXPECT_EQ(store.use(ta)->csrf, a.csrf);
  // A near miss with the right length and the first 63 characters right: the whole token has to
  // match.
  EXPECT_FALSE(store.use(ta.substr(0, 63) + "x"));
  EXPECT_FALSE(store.use(""));
  store.close(tb);
  EXPECT_FALSE(store.use(tb));
  // The successful use() above restarted the idle second, so the wait must exceed a full second
  // counted from there.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_FALSE(store.use(ta)) << "idle for longer than the idle time-out";
}

TEST(Sessions, FailedLoginsWaitLongerEachTime) {
  LoginThrottle t;
  EXPECT_EQ(t.wait_seconds("mary", "10.0.0.1"), 0);
  t.failed("mary", "10.0.0.1");
  t.failed("mary", "10.0.0.1");
  EXPECT_EQ(t.wait_seconds("mary", "10.0.0.1"), 0) << "two mistakes cost nothing";
  t.failed("mary", "10.0.0.1");
  EXPECT_EQ(t.wait_seconds("mary", "10.0.0.1"), 1);
  // Failures four and five double the wait twice, from 1 to 2 to 4 seconds.
  t.failed("mary", "10.0.0.1");
  t.failed("mary", "10.0.0.1");
  EXPECT_EQ(t.wait_seconds("mary", "10.0.0.1"), 4);
  EXPECT_EQ(t.wait_seconds("mary", "10.0.0.2"), 4) << "per user, from any address";
  EXPECT_EQ(t.wait_seconds("john", "10.0.0.1"), 4) << "per address, for any user";
  EXPECT_EQ(t.wait_seconds("john", "10.0.0.2"), 0);
  // That makes 25 failures in a row; doubling without a limit would give 2^22 seconds instead of
  // 300.
  for (int i = 0; i < 20; ++i) t.failed("mary", "10.0.0.1");
  EXPECT_EQ(t.wait_seconds("mary", "10.0.0.1"), 300) << "capped";
  t.succeeded("mary", "10.0.0.1");
  EXPECT_EQ(t.wait_seconds("mary", "10.0.0.1"), 0);
  EXPECT_TRUE(same_token("abc", "abc"));
  EXPECT_FALSE(same_token("abc", "abd"));
  // Two empty tokens do not match, so a request without a token cannot pass against an empty
  // stored one.
  EXPECT_FALSE(same_token("", ""));
}

}  // namespace
}  // namespace zt::desk
