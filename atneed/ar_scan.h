// Gathering of the period's A/R transactions into the run's sort file
// "/arsort.tmp" (in the A/R directory), each carrying the location and group
// of its funeral case, and the close-down that removes the file again.
//
// The sort file has two keys: key 0 the A/R name and account number (the
// transactions of one case), key 1 location, group (letter case ignored)
// and transaction date (the leftovers of a group or a location).
#pragma once

#include "data/file_table.h"
#include "data/layout.h"
#include "engine/profile.h"

namespace zt {

// The run's sort file entry (its own buffer of one sort record).  Its path
// is set by scan_receivables.
FileEntry* ar_sort_file();

// Fills the entry with the sort file's description: record length, keys
// and segments, buffer.  The path is left alone.
void describe_ar_sort_file(FileEntry* entry);

// Takes the sort file's guard, re-creates it, and copies into it every A/R
// transaction of the location (0: all) dated from `start` to `end`, except
// those on accounts 1110 to 1190.  Returns a GatherResult
// (engine/profile.h): kGatherReady with the sort file open and the A/R file
// closed again; kGatherStopped when the operator quit at the pause or at
// the busy message of the sort file; kGatherFailed when a failure was
// shown.
[[nodiscard]] int scan_receivables(PackedDate start, PackedDate end, int location);

// The A/R end of a run: when the operator asked for the A/R transactions,
// closes the sort file and, when this run holds its guard, deletes it and
// releases the guard; then close_files.  The caller ends the program.
void ar_close_down();

}  // namespace zt
