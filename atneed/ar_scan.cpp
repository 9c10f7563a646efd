#include "atneed/ar_scan.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "data/block_pass.h"
#include "data/sort_file.h"
#include "engine/profile.h"
#include "engine/run.h"
#include "util/dates.h"
#include "util/status_words.h"
#include "util/text.h"

namespace zt {

namespace {

inline constexpr char kSortFileName[] = "/arsort.tmp";
inline constexpr int kSortPageSize = 4096;
// Transactions on these accounts are payments and never reach the reports.
inline constexpr int kFirstSkippedAccount = 1110;
inline constexpr int kLastSkippedAccount = 1190;

FileEntry sort_entry;
uint8_t sort_buffer[ar_sort::kLength];

// Prepares and opens the sort file and the A/R file: kGatherReady,
// kGatherStopped when the operator quit at the busy message, kGatherFailed
// after the failure was shown.
int open_scan_files(FileEntry* sort, FileEntry* ar) {
  if (int st = open_sort_file(sort, kSortFileName); st != 0)
    return st == kSortFileQuit ? kGatherStopped : kGatherFailed;
  if (bt_open(ar, kModeReadOnly) != 0) {
    show_error(strprintf("Error opening %s - %s\n", ar->path, status_with_words(btrv_errno).c_str()));
    return kGatherFailed;
  }
  return kGatherReady;
}

// The pause of the scan: 1 when the operator chose QUIT.
int pause_scan() {
  get_key();
  put_text(23, 24, "Paused.  Press F3:QUIT to stop, any other to continue.", 1);
  if (wait_key() == kKeyQuit) return 1;
  clear_line(23);
  put_text(23, 1, "Sorting A/R file now...", 1);
  return 0;
}

// The case header key 0 of a transaction: its name and account number.
void build_case_key(const uint8_t* tr, uint8_t* case_key) {
  std::memset(case_key, 0, kKeyBufferSize);
  std::memcpy(case_key, tr + ar_rec::name.offset, ar_rec::name.width);
  std::memcpy(case_key + ar_rec::name.width, tr + ar_rec::account_number.offset, ar_rec::account_number.width);
}

bool skipped_account(const uint8_t* tr) {
  int account = get_i16(tr, ar_rec::gl_account);
  return account >= kFirstSkippedAccount && account <= kLastSkippedAccount;
}

// Tells the record manager that the case headers of the block's
// transactions of the period are looked up next.
void hint_cases(const RecordBlock& block, int32_t last_day) {
  std::vector<std::string> keys;
  for (int i = 0; i < block.count(); ++i) {
    const uint8_t* tr = block.record(i);
    if (day_number(get_date(tr, ar_rec::transaction_date)) > last_day || skipped_account(tr)) continue;
    uint8_t case_key[kKeyBufferSize];
    build_case_key(tr, case_key);
    keys.emplace_back(reinterpret_cast<const char*>(case_key), sizeof case_key);
  }
  if (!keys.empty()) (void)bt_prefetch(_file[kFileZt1], 0, keys);
}

// The transaction in the A/R buffer, as just read: kPassGoesOn, or a
// GatherResult (as copy_transactions).
int copy_transaction(int32_t last_day, int location, FileEntry* sort, FileEntry* ar) {
  FileEntry* cases = _file[kFileZt1];
  if (key_waiting() && pause_scan() != 0) return kGatherStopped;
  const uint8_t* tr = ar->rec_buf;
  if (day_number(get_date(tr, ar_rec::transaction_date)) > last_day) return kGatherReady;
  if (skipped_account(tr)) return kPassGoesOn;

  std::string name = get_text(tr, ar_rec::name);
  uint8_t case_key[kKeyBufferSize];
  build_case_key(tr, case_key);
  if (bt_get(cases, case_key, kOpGetEqual, 0) != 0) {
    show_error(strprintf("Can't find %.30s in %s - %s", name.c_str(), cases->path,
                         status_with_words(btrv_errno).c_str()));
    return kGatherFailed;
  }
  const uint8_t* header = cases->rec_buf;
  int case_location = get_i16(header, case_header::location);
  if (location != 0 && case_location != location) return kPassGoesOn;

  clear_line(24);
  put_text(24, 1, strprintf("Adding transaction for %.30s", name.c_str()), 1);

  uint8_t* rec = sort->rec_buf;
  set_i16(rec, ar_sort::location, static_cast<int16_t>(case_location));
  std::memcpy(rec + ar_sort::group.offset, header + case_header::group.offset, ar_sort::group.width);
  std::memcpy(rec + ar_sort::kArOffset, tr, ar_rec::kLength);
  uint8_t sort_key[kKeyBufferSize] = {};
  if (bt_insert(sort, sort_key, 0) != 0) {
    std::string case_name = get_text(header, case_header::name);
    show_error(strprintf("Error writing %.30s in %s - %s", case_name.c_str(), sort->path,
                         status_with_words(btrv_errno).c_str()));
    return kGatherFailed;
  }
  return kPassGoesOn;
}

// Copies the transactions; a GatherResult: ready at the end of the period
// or of the file, stopped after QUIT at the pause, failed after a message
// or a status other than end of file (shown by the caller).
int copy_transactions(PackedDate start, PackedDate end, int location, FileEntry* sort,
                      FileEntry* ar) {
  const int32_t last_day = day_number(end);
  // Key 1 starts with a 16-bit value that is 0 for the transactions of the
  // reports, then the date: from there they come in date order.
  uint8_t key[kKeyBufferSize] = {};
  set_date(key, DateField{2}, start);
  int op = kOpGetGreaterOrEqual;
  bool past_period = false;
  // The transactions are read a block ahead, up to the first one past the
  // period, so that the case headers of a block are asked for together;
  // each transaction is then handled as it was read, the pause included.
  BlockPass pass;
  pass.entry = ar;
  pass.rec_len = ar_rec::kLength;
  pass.next = [&] {
    if (past_period) return false;
    if (bt_get(ar, key, op, 1) != 0) return false;
    op = kOpGetNext;
    past_period = day_number(get_date(ar->rec_buf, ar_rec::transaction_date)) > last_day;
    return true;
  };
  pass.hint = [last_day](const RecordBlock& block) { hint_cases(block, last_day); };
  pass.handle = [&] { return copy_transaction(last_day, location, sort, ar); };
  const int result = run_block_pass(pass);
  if (result != kPassReadingEnded) return result;
  return btrv_errno == kStatusEndOfFile ? kGatherReady : kGatherFailed;
}

}  // namespace

FileEntry* ar_sort_file() { return &sort_entry; }

namespace {

// The key images the A/R sections build (data/layout.h) are the sort
// file's keys.
static_assert(ar_sort::key0.offset == ar_sort::name.offset &&
              ar_sort::key0.width == ar_sort::name.width + ar_sort::account_number.width);
static_assert(ar_sort::kKey1Length == 2 + ar_sort::group.width + 4);
static_assert(ar_sort::kKey1DateOffset == 2 + ar_sort::group.width);

const FileSpec& ar_sort_spec() {
  constexpr uint16_t dup_mod = kSegDuplicates | kSegModifiable;
  auto segment = [](TextField f, uint16_t flags) {
    return SpecSegment{static_cast<uint16_t>(f.offset + 1), static_cast<uint16_t>(f.width), flags,
                       kTypeString, 0};
  };
  static const FileSpec spec = sort_file_spec(
      ar_sort::kLength, kSortPageSize,
      {// Key 0: A/R name, A/R account number.
       {segment(ar_sort::name, dup_mod), segment(ar_sort::account_number, dup_mod)},
       // Key 1: location, group (upper-case collation), transaction date.
       {SpecSegment{ar_sort::location.offset + 1, 2, dup_mod | kSegBinary, kTypeString, 0},
        segment(ar_sort::group, dup_mod | kSegAltCollate),
        SpecSegment{ar_sort::transaction_date.offset + 1, 4, dup_mod | kSegExtendedType, kTypeDate, 0}}});
  return spec;
}

}  // namespace

void describe_ar_sort_file(FileEntry* entry) {
  entry->rec_len = ar_sort::kLength;
  entry->record_length = ar_sort::kLength;
  entry->buf_size = ar_sort::kLength;
  entry->rec_buf = sort_buffer;
  entry->spec = &ar_sort_spec();
}

int scan_receivables(PackedDate start, PackedDate end, int location) {
  FileEntry* sort = &sort_entry;
  FileEntry* ar = _file[kFileAr];
  describe_ar_sort_file(sort);
  if (int opened = open_scan_files(sort, ar); opened != kGatherReady) return opened;

  int result = copy_transactions(start, end, location, sort, ar);

  if (btrv_errno != 0 && btrv_errno != kStatusEndOfFile)
    show_error(strprintf("Error ending scan of %s - %s", ar->path, status_with_words(btrv_errno).c_str()));
  if (bt_close(ar) != 0) {
    show_error(strprintf("Error closing %s - %s\n", ar->path, status_with_words(btrv_errno).c_str()));
    return kGatherFailed;
  }
  return result;
}

void ar_close_down() {
  if (run_state().ar_scan) discard_sort_file(&sort_entry);
  close_files();
}

}  // namespace zt
