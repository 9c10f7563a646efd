// What both storage engines keep alike, so that a firm's files behave the
// same on SQLite files and on the database server: the format mark of a
// data file, how long a writer waits for another, how long one read
// snapshot serves a scan that goes on in order, and the bounds of a batch
// of writes in accelerated mode.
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

}  // namespace zt
