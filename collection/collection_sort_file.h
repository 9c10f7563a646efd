// The collection report's sort file "/fdsort.tmp" in the A/R directory:
// one collection record per account with a balance, ordered by director
// and case date.  The file is private to the run; its guard (see
// data/sort_file.h) keeps a second run with the same A/R directory from
// deleting or filling it while this run uses it.
#pragma once

#include "data/file_table.h"

namespace zt {

// The sort file's entry (path, specification, record buffer of 114 bytes).
FileEntry* collection_sort_file();

// Fills the entry with the sort file's specification: record length 114,
// one key of two segments, the director (position 1, length 3, string) and
// the case date (position 87, length 4, date), both with duplicates and
// modifiable.
void describe_collection_sort_file(FileEntry* entry);

// Takes the guard, deletes any file of that path, creates the sort file
// (page size 4096) and opens it in accelerated mode.  Returns 0, or 1 after
// the operator has seen the failure.
[[nodiscard]] int open_collection_sort_file();

// Closes and deletes the sort file and releases its guard; nothing when
// this run never took the guard.  Safe to call more than once.
void discard_collection_sort_file();

}  // namespace zt
