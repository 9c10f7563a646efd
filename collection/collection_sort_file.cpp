/*
 * Holds the single FileEntry and record buffer of the sort file, so every caller of
 * collection_sort_file works on the same record. Opening fills in the entry before open_sort_file
 * uses it.
 */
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

namespace {

const FileSpec& collection_sort_spec() {
  constexpr uint16_t dup_mod = kSegDuplicates | kSegModifiable;
  // Static because the entry keeps a pointer to it. Layout offsets count from 0 and key positions
  // from 1, hence the + 1: case_date at offset 86 becomes position 87.
  static const FileSpec spec = sort_file_spec(
      collection_rec::kLength, kSortPageSize,
      {{SpecSegment{collection_rec::director.offset + 1, collection_rec::director.width, dup_mod,
                    kTypeString, 0},
        SpecSegment{collection_rec::case_date.offset + 1, 4, dup_mod | kSegExtendedType, kTypeDate, 0}}});
  return spec;
}

}  // namespace

void describe_collection_sort_file(FileEntry* entry) {
  entry->rec_len = collection_rec::kLength;
  entry->buf_size = collection_rec::kLength;
  entry->rec_buf = sort_buffer;
  entry->spec = &collection_sort_spec();
}

int open_collection_sort_file() {
  describe_collection_sort_file(&sort_entry);
  return open_sort_file(&sort_entry, kSortFileName);
}

void discard_collection_sort_file() { discard_sort_file(&sort_entry); }

}  // namespace zt
