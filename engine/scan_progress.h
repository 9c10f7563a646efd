// The guard that keeps a forward scan of the case header file moving on.
//
// The summary reports read the case headers along key 1 or key 6 (location,
// group, [record type,] date) and skip what lies outside the period by
// writing a date into the key and positioning again.  The record manager
// orders dates by year, month and day as stored, the reports judge them by
// day number; with damaged dates the two disagree, and a repositioning can
// land on a record the scan has passed already.  Reading on from there
// would go round the same records for ever.
//
// The scan tells the guard where each repositioning starts and hands it
// every record it reads; the guard says whether the read went forward.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/recmgr/btrv.h"

namespace zt {

// The status a scan ends with (in btrv_errno) when a repositioning landed
// on a record it had passed: the run reports it as the scan's error.
inline constexpr int16_t kStatusScanWentBack = kStatusInvalidPositioning;

enum class ScanStep {
  kForward,     // a later record in the key's order
  kSameRecord,  // the repositioning landed on the record it started from
  kPassed,      // it landed on a record the scan has already passed
};

class ScanProgress {
 public:
  // Key images of `key_length` bytes: the signed 16-bit location, plain
  // bytes, and the date (day, month, 16-bit year) at `date_offset`.
  ScanProgress(uint32_t key_length, uint32_t date_offset);

  // The scan is about to reposition from the record in `header` (the case
  // header buffer), whose key image is `key`.
  void repositioning_from(const uint8_t* key, const uint8_t* header);
  // The scan read the record in `header` with key image `key`.  Only the
  // first read after a repositioning can be anything but kForward.
  ScanStep read(const uint8_t* key, const uint8_t* header);

 private:
  uint32_t key_length_, date_offset_;
  bool repositioned_ = false;
  uint8_t from_key_[32] = {};
  uint8_t from_identity_[40] = {};  // key 0 of the record: name and account
};

// Compares two key images in the record manager's order (<0, 0, >0).
int compare_case_keys(const uint8_t* a, const uint8_t* b, uint32_t key_length, uint32_t date_offset);

// Called with every record a scan reads (tests and fuzzing count the steps
// of a scan with it); nullptr for none.
void set_scan_step_observer(std::function<void()> observer);

}  // namespace zt
