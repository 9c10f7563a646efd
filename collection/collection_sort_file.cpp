#include "collection/collection_sort_file.h"

#include <string>

#include "atneed/sort_file.h"
#include "console/screen.h"
#include "data/layout.h"
#include "util/text.h"

namespace zt {

namespace {

constexpr char kSortFileName[] = "/fdsort.tmp";
constexpr int kSortPageSize = 4096;

FileEntry sort_entry;
uint8_t sort_buffer[collection_rec::kLength];

}  // namespace

FileEntry* collection_sort_file() { return &sort_entry; }

void describe_collection_sort_file(FileEntry* entry) {
  entry->rec_len = collection_rec::kLength;
  entry->buf_size = collection_rec::kLength;
  entry->rec_buf = sort_buffer;
  entry->key_count = 1;
  entry->file_flags = 0;
  entry->segment_count = 2;
  const uint16_t dup_mod = kSegDuplicates | kSegModifiable;
  entry->segments[0] = {collection_rec::director.offset + 1, collection_rec::director.width,
                        static_cast<uint16_t>(dup_mod | kSegMoreSegments), kTypeString};
  entry->segments[1] = {collection_rec::case_date.offset + 1, 4,
                        static_cast<uint16_t>(dup_mod | kSegExtendedType), kTypeDate};
}

int open_collection_sort_file() {
  FileEntry* sort = &sort_entry;
  describe_collection_sort_file(sort);
  std::string path = arpt_dir() + kSortFileName;
  if (!set_entry_path(sort, arpt_dir(), kSortFileName)) {
    // Refused rather than cut: a shortened path would name another file.
    show_error(strprintf("error creating %s - %d\n", path.c_str(), kStatusInvalidFileName));
    return 1;
  }
  if (acquire_sort_file(sort->path) != 0) return 1;
  delete_sort_file(sort->path);
  int status = create_sort_file(sort, kSortPageSize);
  if (status != 0) {
    show_error(strprintf("error creating %s - %d\n", sort->path, status));
    return 1;
  }
  if (bt_open(sort, kModeAccelerated) != 0) {
    show_error(strprintf("error opening %s - %d\n", sort->path, btrv_errno));
    return 1;
  }
  return 0;
}

void discard_collection_sort_file() {
  FileEntry* sort = &sort_entry;
  if (sort->path[0] == '\0' || !sort_file_held(sort->path)) return;
  bt_close(sort);
  delete_sort_file(sort->path);
  release_sort_file(sort->path);
}

}  // namespace zt
