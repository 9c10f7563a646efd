#include "platform/ports/device_port.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace zt {
namespace {

constexpr int kStallMs = 300;

PortTarget command(const std::string& text) {
  PortTarget t;
  t.command = true;
  t.spec = text;
  return t;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A command that stops taking bytes is a fault after the stall period, in
// the middle of the output and while waiting for it to read the rest; no
// byte it did not read is lost.
TEST(DevicePort, CommandThatStopsReadingIsAFaultNotAFreeze) {
  struct Case {
    size_t bytes;
    bool close;
  } cases[] = {{1 << 20, false}, {100, true}};
  for (const Case& c : cases) {
    DevicePort port(command("sleep 3"), kStallMs);
    port.write(std::string(c.bytes, 'x'));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(c.close ? port.close() : port.flush());
    EXPECT_LT(seconds_since(t0), 2.0);
    EXPECT_EQ(port.fault_reason(), "the command has taken nothing for 1 second");
    EXPECT_EQ(port.pending_size(), c.bytes);
    port.discard();
  }
}

// A command's error output is the fault's reason; it never reaches our own
// error output.
TEST(DevicePort, CommandComplaintIsTheReason) {
  struct Case {
    const char* command;
    const char* reason;
    size_t pending;  // bytes still to send after the fault
  } cases[] = {
      {"echo 'lp: no such printer' >&2; exit 1", "lp: no such printer", 5},
      {"cat >/dev/null; printf 'queue full\\n\\n' >&2; exit 2", "queue full", 0},
      {"cat >/dev/null; exit 4", "the command ended with exit status 4", 0},
      {"exec 0<&-; sleep 0.2", "the command ended before it took all output", 5},
  };
  for (const Case& c : cases) {
    DevicePort port(command(c.command), kStallMs);
    port.write("hello");
    EXPECT_FALSE(port.close()) << c.command;
    EXPECT_EQ(port.fault_reason(), c.reason) << c.command;
    EXPECT_EQ(port.pending_size(), c.pending) << c.command;
    port.discard();
  }
}

TEST(DevicePort, FileFaultsInWordsAndRetryAppends) {
  char tmpl[] = "/tmp/zt-device-port-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  PortTarget missing;
  missing.spec = dir + "/no/such/dir";
  DevicePort bad(missing, kStallMs);
  bad.write("abc");
  EXPECT_FALSE(bad.flush());
  EXPECT_EQ(bad.fault_reason(), "No such file or directory");
  EXPECT_EQ(bad.pending_size(), 3u);

  PortTarget full;
  full.spec = "/dev/full";
  DevicePort device(full, kStallMs);
  device.write("abc");
  EXPECT_FALSE(device.flush());
  EXPECT_EQ(device.fault_reason(), "No space left on device");

  // A FIFO that nobody reads is a fault at once, not a wait.
  std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PortTarget pipe_file;
  pipe_file.spec = fifo;
  DevicePort unread(pipe_file, kStallMs);
  unread.write("abc");
  EXPECT_FALSE(unread.flush());
  EXPECT_EQ(unread.fault_reason(), "No such device or address");

  PortTarget file;
  file.spec = dir + "/out";
  {
    DevicePort a(file, kStallMs);
    a.write("one ");
    EXPECT_TRUE(a.close());
  }
  DevicePort b(file, kStallMs);
  b.write("two");
  EXPECT_TRUE(b.close());
  EXPECT_EQ(read_file(file.spec), "one two");
  std::string cleanup = "rm -rf " + dir;
  EXPECT_EQ(system(cleanup.c_str()), 0);
}

}  // namespace
}  // namespace zt
