/*
 * Judges whether a scan's first read after a repositioning lies beyond the record it started from.
 * repositioning_from keeps a copy of that record's key and identity; the next read compares
 * against them once and clears the flag, and later reads count as forward until the scan
 * repositions again.
 */
#include "engine/scan_progress.h"

#include <cassert>
#include <cstring>
#include <utility>

#include "data/layout.h"

namespace zt {

namespace {

// The function object is never destroyed, so it can still be used while the program's static
// objects are being torn down.
std::function<void()>& step_observer() {
  static auto* observer = new std::function<void()>;
  return *observer;
}

int compare_numbers(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

// The date is stored day first, so comparing its bytes in place would put 31 January after 1
// February; year, month and day are compared separately instead.
int compare_case_keys(const uint8_t* a, const uint8_t* b, uint32_t key_length, uint32_t date_offset) {
  if (int c = compare_numbers(get_i16(a, I16Field{0}), get_i16(b, I16Field{0}))) return c;
  if (int c = std::memcmp(a + 2, b + 2, date_offset - 2)) return c;
  const uint8_t* da = a + date_offset;
  const uint8_t* db = b + date_offset;
  if (int c = compare_numbers(da[2] | da[3] << 8, db[2] | db[3] << 8)) return c;  // year
  if (int c = compare_numbers(da[1], db[1])) return c;                            // month
  if (int c = compare_numbers(da[0], db[0])) return c;                            // day
  return std::memcmp(a + date_offset + 4, b + date_offset + 4, key_length - date_offset - 4);
}

ScanProgress::ScanProgress(uint32_t key_length, uint32_t date_offset)
    : key_length_(key_length), date_offset_(date_offset) {
  // A date offset below 2 would make the unsigned length date_offset - 2 wrap round to a huge
  // value.
  assert(key_length <= sizeof from_key_ && date_offset >= 2 && date_offset + 4 <= key_length);
}

void ScanProgress::repositioning_from(const uint8_t* key, const uint8_t* header) {
  std::memcpy(from_key_, key, key_length_);
  std::memcpy(from_identity_, header + case_header::key0.offset, case_header::key0.width);
  repositioned_ = true;
}

ScanStep ScanProgress::read(const uint8_t* key, const uint8_t* header) {
  if (step_observer()) step_observer()();
  if (!repositioned_) return ScanStep::kForward;  // Get Next always moves on
  repositioned_ = false;
  const int c = compare_case_keys(key, from_key_, key_length_, date_offset_);
  if (c > 0) return ScanStep::kForward;
  if (c < 0) return ScanStep::kPassed;
  // The same key: a repositioning lands on the first record of equal keys,
  // so any record but the one it started from lies before that one.
  return std::memcmp(header + case_header::key0.offset, from_identity_, case_header::key0.width) == 0
             ? ScanStep::kSameRecord
             : ScanStep::kPassed;
}

void set_scan_step_observer(std::function<void()> observer) { step_observer() = std::move(observer); }

}  // namespace zt
