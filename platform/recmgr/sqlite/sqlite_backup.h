// A copy of one data file on SQLite files taken while other processes read
// and write it: SQLite's online backup API copies the file as one
// consistent snapshot (a read transaction, which writers do not wait for),
// and the copy is checked before it is handed back.
#pragma once

#include <cstdint>
#include <string>

namespace zt {

// Copies the data file at `from` to the new file `to` (which must not
// exist; it is created exclusively and never through a symbolic link).
// The copy is synced, passes SQLite's integrity check and holds as many
// records as the file held at the snapshot; `*records` gets that count.
// Returns 0, 12 when `from` does not exist, 30 when it is no data file,
// 59 when `to` exists, 85 when an exclusive opener holds `from`, 2 when
// the copy could not be made or failed its checks (nothing is left at
// `to` then).
[[nodiscard]] int backup_sqlite_file(const std::string& from, const std::string& to, uint32_t* records);

// The two halves of backup_sqlite_file, for a caller that checks one copy
// while it makes the next: the snapshot, taken under the file's lock on
// the thread that uses the record manager, and the check and sync of the
// copy, which touch no lock and may run on a thread of their own.  Either
// leaves nothing at `to` when it fails.
[[nodiscard]] int copy_sqlite_snapshot(const std::string& from, const std::string& to, uint32_t* records);
[[nodiscard]] int check_sqlite_copy(const std::string& to, uint32_t records);

}  // namespace zt
