/*
 * Looks up the detail record that carries the same key as the case header and, when there is none,
 * lets the operator store an empty one. Data passes through the file entries' own buffers: the
 * header is taken from one and the detail lands in the other, so a header must have been read
 * before the fetch.
 */
#include "data/case_detail.h"

#include <cstring>

#include "console/answers.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "data/file_table.h"
#include "data/layout.h"
#include "util/status_words.h"
#include "util/text.h"

namespace zt {

namespace {

// The detail key of the header in the case header buffer: name and account
// number, byte for byte.
void build_detail_key(const uint8_t* header, uint8_t* key) {
  std::memcpy(key, header + case_header::key0.offset, case_header::key0.width);
}

// Offers to store an empty detail record for the header; 0 when it was
// stored and read back.
int create_empty_detail(FileEntry* details, const uint8_t* header) {
  put_text(22, 1, "Create one and proceed? (Y/N) ", 1);
  ask(Question::kCreateMissing);
  int key = wait_key();
  // Any key but Y or y counts as a no, so a stray key stores nothing.
  if (key != 'Y' && key != 'y') {
    put_string("N", 1);
    clear_line(22);
    return 1;
  }
  put_string("Y", 1);
  // Everything but the key is zero; the key bytes are the header's, so the look-up that just
  // missed will find the new record.
  std::memset(details->rec_buf, 0, case_detail::kLength);
  std::memcpy(details->rec_buf + case_detail::key0.offset, header + case_header::key0.offset,
              case_detail::key0.width);
  uint8_t detail_key[kKeyBufferSize] = {};
  build_detail_key(header, detail_key);
  if (bt_insert(details, detail_key, 0) != 0) {
    show_error(strprintf("Error writing record in ZT2 - %s", status_with_words(btrv_errno).c_str()));
    clear_line(22);
    return 1;
  }
  // Built anew because the insert was handed this same buffer and may have written to it.
  build_detail_key(header, detail_key);
  if (bt_get(details, detail_key, kOpGetEqual, 0) != 0) {
    show_error(strprintf("Error refinding record in ZT2 - %s", status_with_words(btrv_errno).c_str()));
    clear_line(22);
    return 1;
  }
  clear_line(22);
  return 0;
}

}  // namespace

void hint_case_details(const std::vector<const uint8_t*>& headers) {
  FileEntry* details = _file[kFileZt2];
  if (details == nullptr || headers.empty()) return;
  std::vector<std::string> keys;
  keys.reserve(headers.size());
  for (const uint8_t* header : headers) {
    uint8_t key[kKeyBufferSize] = {};
    build_detail_key(header, key);
    keys.emplace_back(reinterpret_cast<const char*>(key), sizeof key);
  }
  (void)bt_prefetch(details, 0, keys);
}

int fetch_case_detail(std::string* why) {
  FileEntry* headers = _file[kFileZt1];
  FileEntry* details = _file[kFileZt2];
  if (headers == nullptr || details == nullptr) {
    btrv_errno = kStatusFileNotOpen;
    return 1;
  }
  const uint8_t* header = headers->rec_buf;
  uint8_t key[kKeyBufferSize] = {};
  build_detail_key(header, key);
  if (bt_get(details, key, kOpGetEqual, 0) == 0) return 0;

  std::string name = get_text(header, case_header::name);
  // Saved at once, so that the tests and texts below speak of this read whatever happens to
  // btrv_errno meanwhile.
  const int status = btrv_errno;
  show_error(strprintf("Can't find record for %.30s in %s - %s", name.c_str(),
                       entry_path_text(details).c_str(), status_with_words(status).c_str()));
  // Only a missing key leads to the offer. Another status, such as an I/O error, does not tell
  // whether the detail exists, so nothing is created.
  if (status != kStatusKeyNotFound) {
    if (why) *why = strprintf("ERROR READING %s - %s", entry_path_text(details).c_str(), status_with_words(status).c_str());
    return 1;
  }
  if (create_empty_detail(details, header) == 0) return 0;
  if (why) *why = "CASE DETAIL MISSING FOR " + trim_right(name.substr(0, case_header::name.width));
  return 1;
}

}  // namespace zt
