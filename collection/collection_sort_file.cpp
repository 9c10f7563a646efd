#include "collection/collection_sort_file.h"

#include <string>

#include "data/sort_file.h"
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
  describe_collection_sort_file(&sort_entry);
  return open_sort_file(&sort_entry, kSortFileName, kSortPageSize);
}

void discard_collection_sort_file() { discard_sort_file(&sort_entry); }

}  // namespace zt
