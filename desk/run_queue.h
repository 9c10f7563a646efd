// The desk's runs: each one a child process of the report program, with
// the options built from checked choices, its documents in a folder of its
// own under the data folder's runs/, and a record of it (run.json there)
// for the history.  At most `max_runs` run at once; the others wait in
// order of arrival.  A run that outlives the time limit is stopped (its
// process group gets SIGTERM, then SIGKILL); a run that fails keeps no
// documents.  Runs older than `keep_days` are removed with their documents.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "desk/report_catalog.h"

namespace zt::desk {

struct RunRecord;

struct RunQueueConfig {
  std::string data_dir;      // the desk's data folder (absolute)
  std::string programs_dir;  // where the report programs are (absolute)
  std::string firm_dir;      // the firm's working directory (absolute)
  int max_runs = 2;
  int time_limit_seconds = 600;
  int keep_days = 90;
  // Called (from a worker) when a run has ended, after its record is saved.
  std::function<void(const RunRecord&)> on_end;
};

enum class RunState { kQueued, kRunning, kDone, kFailed };
const char* run_state_name(RunState s);

struct RunRecord {
  std::string id;  // 32 hex digits
  std::string user;
  std::string report;
  nlohmann::json options;
  int location = 0;  // 0: all
  RunState state = RunState::kQueued;
  int exit_status = -1;  // -1 while not ended, or when no program ran
  std::string message;
  std::time_t queued_at = 0, started_at = 0, ended_at = 0;
  bool has_pdf = false, has_csv = false, has_chart = false;
  std::vector<std::string> args;  // the program's options (kept in memory only)

  nlohmann::json to_json() const;
  static bool from_json(const nlohmann::json& j, RunRecord* out);
};

class RunQueue {
 public:
  explicit RunQueue(RunQueueConfig config);
  ~RunQueue();  // stops the workers; runs still going are stopped and failed
  RunQueue(const RunQueue&) = delete;
  RunQueue& operator=(const RunQueue&) = delete;

  // Reads the runs kept in the data folder (a run that was waiting or going
  // when the desk stopped is failed), removes those past keep_days and
  // starts the workers.  False with *error when the runs folder cannot be made.
  bool start(std::string* error);
  // Queues a run (first removing the runs past keep_days, at most once an
  // hour); answers its id, or "" with *error when its folder cannot be made.
  std::string submit(const RunChoices& choices, const std::string& user, std::string* error);
  std::optional<RunRecord> find(const std::string& id) const;
  // Every run, newest first.
  std::vector<RunRecord> list() const;
  // The folder of a run's documents.
  std::string run_dir(const std::string& id) const;
  // Removes runs older than keep_days.
  void purge_old();
  // Stops the workers and every child (SIGTERM to its process group).
  void stop();

 private:
  void worker();
  void execute(RunRecord* run);
  void save(const RunRecord& run, bool durable);
  void finish(RunRecord* run, bool ok, int exit_status, std::string message);

  RunQueueConfig config_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, RunRecord> runs_;
  std::deque<std::string> waiting_;
  std::vector<pid_t> children_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
  std::time_t last_purge_ = 0;
};

}  // namespace zt::desk
