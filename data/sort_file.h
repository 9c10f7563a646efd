// Temporary sort files of the A/R reports ("/arsort.tmp", "/fdsort.tmp" in
// the A/R directory): their creation from a file entry, and the guard that
// keeps two runs sharing one directory from using the same file at once.
//
// A run that builds a sort file first takes the file's guard
// (acquire_sort_file), then deletes and re-creates the file, uses it, and at
// its end deletes the file and releases the guard.  The guard is the
// storage engine's (storage.h's try_guard): on SQLite files an exclusive
// lock on a companion file "<path>.lock", on the database server a lock
// there named by the path, so that runs on several machines exclude each
// other.  Either is dropped when the process ends in any way, so a run
// that crashed or was aborted never blocks the next one.  On the database
// server the sort file itself is kept on the run's own machine, in SQLite
// files of a private directory (each write to the server would be a round
// trip), while its guard stands on the server under the name the file has
// in the A/R directory.
#pragma once

#include <cstdint>
#include <vector>

#include "data/file_table.h"
#include "platform/recmgr/file_spec.h"

namespace zt {

// Name of the alternate collating sequence appended to every sort file
// specification: identity, with a-z taken as A-Z.
inline constexpr char kUpperAltName[] = "UPPERALT";
// Most key segments a sort file may have.
inline constexpr int kMaxSortSegments = 24;

// The description of a sort file: its record length and page size, no file
// flags, the keys of those segments and the UPPERALT sequence.  Null-keyed
// segments get the null value 0 when they have an extended type, a blank
// otherwise.
FileSpec sort_file_spec(uint16_t record_length, uint16_t page_size,
                        std::vector<std::vector<SpecSegment>> keys);

// Creates (replacing any existing file) the record manager file the
// entry's file specification describes.  Returns the status of Create; on a non-zero
// status the operator has seen "create status = %d".
[[nodiscard]] int create_sort_file(FileEntry* entry);

// Builds the Create specification of a sort file into `out` (at least
// kSortSpecMaxSize bytes).  Returns its length, or 0 when the file
// specification has more segments than a sort file may have.
inline constexpr int kSortSpecMaxSize =
    kSpecFileBlockSize + kMaxSortSegments * kSpecSegmentBlockSize + kAltSequenceSize;
int build_sort_file_spec(const FileSpec& spec, uint8_t* out);

// What acquire_sort_file and open_sort_file answer when the operator
// chose QUIT at the busy message.
inline constexpr int kSortFileQuit = 2;

// Takes the guard of the sort file at `path`.  While another run holds it,
// the operator sees "%s busy, press any key to continue or QUIT to abort."
// and each key but QUIT tries again.  Returns 0 when the guard is held (or
// when nothing stands at the lock file's path and none can be made there,
// so that the creation of the sort file reports the fault; the guard is
// then not held), kSortFileQuit when the operator quit, 1 when the lock
// failed (after a message).  Taking a guard this process already holds
// returns 0.
[[nodiscard]] int acquire_sort_file(const char* path);

// Releases the guard of `path` (nothing when it is not held).
void release_sort_file(const char* path);

// True when this process holds the guard of `path`.
bool sort_file_held(const char* path);

// Removes the sort file at `path` with its journal companions; failures
// are not reported.
void delete_sort_file(const char* path);

// Prepares a run's sort file `name` ("/arsort.tmp") in the A/R directory
// (in a private temporary directory of the run when this process may not
// write the A/R directory, or when the firm's files are on the server):
// sets the entry's path (a path too long is refused, never cut), takes the
// guard, deletes any old file, creates it from the entry's file specification and opens
// it in accelerated mode.  0; 1 after the operator has seen the failure
// ("error creating %s - %d\n", "error opening %s - %d\n"); kSortFileQuit
// when the operator quit at the busy message.
[[nodiscard]] int open_sort_file(FileEntry* entry, const char* name);

// Closes and deletes the run's sort file and releases its guard (when
// held); nothing when this run did not prepare it with open_sort_file.
void discard_sort_file(FileEntry* entry);

}  // namespace zt
