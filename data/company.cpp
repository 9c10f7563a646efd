/*
 * Loads the workstation's settings and the number of locations, then serves location records one
 * at a time. Both kinds of data land in one static area, so the index of the remembered location
 * is dropped whenever other bytes are read over it. The file table must be open first, since the
 * location file is reached through its entry. read_company_info opens and closes that file itself,
 * while get_location and the hint keep it open for the run.
 */
#include "data/company.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "console/keyboard.h"
#include "console/program_style.h"
#include "console/screen.h"
#include "data/file_table.h"
#include "data/layout.h"
#include "util/status_words.h"
#include "util/text.h"

namespace zt {

int location_count = 0;

namespace {

// Also the record buffer of the location file's entry: a bt_get on that entry writes here
// directly.
uint8_t g_area[workstation::kLength];

// The index whose record the area holds, when the program remembers one.
constexpr int kNoLocation = INT_MIN;
// INT_MIN marks "none" because other negative values are real requests: -3 reads key 3 and is
// remembered as -3.
int g_remembered = kNoLocation;

// Offset of the record count in the Stat answer.
constexpr U32Field kStatRecordCount{6};

// Reads the whole workstation file into the area; the number of bytes read,
// or -1 with errno when it cannot be opened or read.
int read_workstation_file(const std::string& path, int* err, bool* opened) {
  *opened = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    return -1;
  }
  *opened = true;
  size_t got = 0;
  *err = 0;
  // One read may bring fewer bytes than asked for, so the loop goes on until the area is full, the
  // file ends or a read fails; an interrupted read is repeated.
  while (got < sizeof g_area) {
    ssize_t n = ::read(fd, g_area + got, sizeof g_area - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) *err = errno;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return static_cast<int>(got);
}

// Number of records of the open location file, or -1 (btrv_errno set).
long count_locations(FileEntry* info) {
  // The length of Stat's answer depends on the file, so the buffer takes the largest 16-bit
  // length. The count's four bytes start at offset 6, hence the minimum of 10 below.
  std::vector<uint8_t> answer(65535);
  uint16_t len = static_cast<uint16_t>(answer.size());
  uint8_t key[kKeyBufferSize] = {};
  int status = BTRV(kOpStat, info->pos_blk, answer.data(), &len, key, 0);
  btrv_errno = static_cast<int16_t>(status);
  if (status != 0 || len < 10) return -1;
  return static_cast<long>(get_u32(answer.data(), kStatRecordCount));
}

}  // namespace

uint8_t* company_area() { return g_area; }

std::string workstation_path() {
  const char* user = std::getenv("ZTUSER");
  // A ZTUSER of "12" gives info.012; text that does not start with a number counts as 0, like an
  // unset variable.
  int number = user != nullptr ? std::atoi(user) : 0;
  return info_dir() + strprintf("/info.%03d", number);
}

int read_company_info() {
  std::string path = workstation_path();
  int err = 0;
  bool opened = false;
  int got = read_workstation_file(path, &err, &opened);
  if (!opened) {
    show_error(strprintf("Error opening %s - %s", path.c_str(), errno_with_words(err).c_str()));
    return -1;
  }
  // A file shorter than the area is refused even when no read failed and err is 0; bytes beyond
  // the area's size are not read.
  if (got < static_cast<int>(workstation::kLength)) {
    show_error(
        message_line(strprintf("Error reading %s - %s\n", path.c_str(), read_errno_with_words(err).c_str())));
    return -1;
  }
  set_enhanced_keyboard(get_i16(g_area, workstation::enhanced_keyboard) != 0);
  g_remembered = kNoLocation;

  FileEntry* info = _file[kFileInfo];
  if (info == nullptr) {
    btrv_errno = kStatusFileNotOpen;
    show_error(
        message_line(strprintf("Error opening %s - %s\n", "/info", status_with_words(btrv_errno).c_str())));
    return -1;
  }
  if (bt_open(info, kModeNormal) != 0) {
    show_error(message_line(strprintf("Error opening %s - %s\n", entry_path_text(info).c_str(),
                                      status_with_words(btrv_errno).c_str())));
    return -1;
  }
  int result = 0;
  long count = count_locations(info);
  int16_t key = 0;
  // Key 0 is the first location, and this read puts it into the area. After a failed count the
  // read is skipped, so the message shows the status of the count.
  if (count < 0 || bt_get(info, &key, kOpGetEqual, 0) != 0) {
    show_error(strprintf("Error reading %s - %s, please run INFO and try again",
                         entry_path_text(info).c_str(), status_with_words(btrv_errno).c_str()));
    result = -1;
  } else {
    location_count = static_cast<int>(count < kMaxLocations ? count : kMaxLocations);
  }
  // The file is closed after a failed read too, and a failed close alone turns the result into -1.
  if (bt_close(info) != 0) {
    show_error(strprintf("Error closing %s - %s", entry_path_text(info).c_str(),
                         status_with_words(btrv_errno).c_str()));
    result = -1;
  }
  return result;
}

int get_location(int index) {
  const ProgramStyle& style = program_style();
  // A hit returns without a read and leaves btrv_errno as it was.
  if (style.remember_location && g_remembered != kNoLocation && g_remembered == index) return 0;
  // Dropped before the read and set again only on success, so a failed read never leaves an index
  // that the area may not hold.
  g_remembered = kNoLocation;

  FileEntry* info = _file[kFileInfo];
  if (info == nullptr) return 1;
  std::string path = entry_path_text(info);
  // The location file stays open for the run: reports read a location for
  // every contract or page heading.
  if (bt_open_for_run(info, kModeNormal) != 0) {
    if (style.indexed_file_messages) {
      show_error(
          strprintf("Error opening [INFODB]:%s - %s", path.c_str(), status_with_words(btrv_errno).c_str()));
    } else {
      show_error(strprintf("Error opening %s - %s", path.c_str(), status_with_words(btrv_errno).c_str()));
    }
    return 1;
  }
  int result = 0;
  // Widened before the sign is turned, as INT_MIN has no positive int. An index above 32767 would
  // wrap in the 16-bit key, 65537 becoming 1, so it is answered as not found without a read.
  long wanted = index < 0 ? -static_cast<long>(index) : index;
  int16_t key = static_cast<int16_t>(wanted);
  if (wanted > INT16_MAX || bt_get(info, &key, kOpGetEqual, 0) != 0) {
    if (wanted > INT16_MAX) btrv_errno = kStatusKeyNotFound;
    if (index >= 0) {
      show_error(strprintf("No location %d found in %s - %s", index + 1, path.c_str(),
                           status_with_words(btrv_errno).c_str()));
    }
    result = 1;
  }
  if (result == 0 && style.remember_location) g_remembered = index;
  return result;
}

void hint_every_location() {
  FileEntry* info = _file[kFileInfo];
  const int count = location_count < kMaxLocations ? location_count : kMaxLocations;
  if (info == nullptr || count <= 0) return;
  const int16_t status = btrv_errno;
  if (bt_open_for_run(info, kModeNormal) == 0) {
    std::vector<std::string> keys;
    // Each key is the raw two bytes of the index, the same form get_location passes to bt_get.
    for (int16_t index = 0; index < count; ++index)
      keys.emplace_back(reinterpret_cast<const char*>(&index), sizeof index);
    (void)bt_prefetch(info, 0, keys);
  }
  btrv_errno = status;  // a hint leaves the reports' statuses alone
}

void forget_location() { g_remembered = kNoLocation; }

}  // namespace zt
