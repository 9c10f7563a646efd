// What both storage engines keep alike, so that a firm's files behave the
// same on SQLite files and on the database server: the format mark of a
// data file, how long a writer waits for another, how long one read
// snapshot serves a scan that goes on in order, and the batch of writes in
// accelerated mode.
#pragma once

#include <time.h>

namespace zt {

// Written into every data file (or its catalog row) when it is created and
// checked when it is opened.
inline constexpr char kFormatName[] = "zt record manager 1";
// A write that cannot get its lock within this answers 84.
inline constexpr int kWriterWaitMs = 3000;
// A read snapshot older than this is taken afresh, so that a long scan sees
// other writers' records.
inline constexpr long long kSnapshotMaxMs = 250;
// A batch of writes in accelerated mode is committed at these bounds.
inline constexpr int kBatchMaxWrites = 10000;
inline constexpr long long kBatchMaxMs = 1000;

// Milliseconds on the coarse monotonic clock: fine enough for the bounds
// above, and read without entering the kernel.
inline long long now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// The batch of writes of an accelerated file (a file a run makes for
// itself), kept alike by every engine: the first write opens it (the
// engine begins its transaction), each write is counted, and it is
// committed once it holds kBatchMaxWrites or is kBatchMaxMs old, or when
// the file is updated, closed or reset.
class WriteBatch {
 public:
  explicit WriteBatch(bool enabled) : enabled_(enabled) {}
  // True when the file batches its writes at all.
  bool enabled() const { return enabled_; }
  // True while a batch is open: its transaction begun, not yet ended.
  bool open() const { return open_; }
  // The engine has begun the batch's transaction.
  void opened() {
    open_ = true;
    count_ = 0;
    started_ = now_ms();
  }
  // Counts one more write into the open batch; true when the batch has
  // reached its bounds and is to be committed now.
  [[nodiscard]] bool counted() { return ++count_ >= kBatchMaxWrites || now_ms() - started_ >= kBatchMaxMs; }
  // The batch ends (committed or rolled back); true when one was open.
  bool close() {
    const bool was = open_;
    open_ = false;
    return was;
  }

 private:
  bool enabled_;
  bool open_ = false;
  int count_ = 0;
  long long started_ = 0;
};

}  // namespace zt
