// What the run queue keeps across a restart of the desk: runs past their
// days are removed with their documents, a run the stopped desk left
// waiting or going is failed, and a folder that is not a run is left alone.
#include "desk/run_queue.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "desk/desk_files.h"

namespace zt::desk {
namespace {

namespace fs = std::filesystem;

RunRecord record(const std::string& id, RunState state, std::time_t queued) {
  RunRecord r;
  r.id = id;
  r.user = "mary";
  r.report = "pnsales";
  r.options = {{"month", "last"}};
  r.state = state;
  r.queued_at = queued;
  r.has_pdf = state == RunState::kDone;
  return r;
}

TEST(RunQueue, ARestartRemovesOldRunsAndFailsUnfinishedOnes) {
  const fs::path data = fs::temp_directory_path() / ("zt_desk_queue_" + std::to_string(getpid()));
  fs::remove_all(data);
  const std::time_t now = std::time(nullptr);
  const std::string old_id(32, 'a'), going_id(32, 'b'), done_id(32, 'c');
  for (const RunRecord& r : {record(old_id, RunState::kDone, now - 11 * 86400),
                             record(going_id, RunState::kRunning, now - 60),
                             record(done_id, RunState::kDone, now - 9 * 86400)}) {
    fs::create_directories(data / "runs" / r.id);
    std::ofstream(data / "runs" / r.id / "run.json") << r.to_json().dump();
    std::ofstream(data / "runs" / r.id / "report.pdf") << "%PDF";
  }
  fs::create_directories(data / "runs" / "not-a-run");
  {
    RunQueue queue({data.string(), "/nonexistent", "/", 1, 10, 10, {}});
    std::string error;
    ASSERT_TRUE(queue.start(&error)) << error;
    EXPECT_FALSE(queue.find(old_id));
    EXPECT_FALSE(fs::exists(data / "runs" / old_id)) << "past --keep-days: removed with its documents";
    auto going = queue.find(going_id);
    ASSERT_TRUE(going);
    EXPECT_EQ(going->state, RunState::kFailed);
    EXPECT_EQ(going->message, "The desk stopped before the run ended.");
    EXPECT_FALSE(fs::exists(data / "runs" / going_id / "report.pdf"));
    auto done = queue.find(done_id);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->state, RunState::kDone);
    EXPECT_TRUE(done->has_pdf);
    EXPECT_EQ(queue.list().size(), 2u);
    EXPECT_TRUE(fs::exists(data / "runs" / "not-a-run"));

    // A program that cannot be started fails its run with the reason.
    RunChoices c;
    c.report = "pnsales";
    c.options = {{"month", "last"}};
    std::string id = queue.submit(c, "mary", &error);
    ASSERT_FALSE(id.empty()) << error;
    for (int i = 0; i < 500 && queue.find(id)->state != RunState::kFailed; ++i) usleep(10000);
    EXPECT_EQ(queue.find(id)->message, "Cannot start /nonexistent/pnsales: No such file or directory");
  }
  // The failed state was kept on disk.
  std::string text;
  ASSERT_TRUE(read_file((data / "runs" / going_id / "run.json").string(), &text));
  EXPECT_NE(text.find("\"failed\""), std::string::npos);
  fs::remove_all(data);
}

}  // namespace
}  // namespace zt::desk
