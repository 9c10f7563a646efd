// The SQLite engine's commit watch: whether another connection committed
// to a database since a moment taken, read from the wal-index header that
// every connection of the database maps, without a call into SQLite and
// without entering the kernel.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zt {

// The first copy of the wal-index header at the start of the "-shm" file;
// SQLite changes it with every committed transaction.
constexpr size_t kWalIndexHeaderBytes = 48;

// Watches the wal-index header of a database, to tell whether another
// connection committed since a moment taken.  The "-shm" file is mapped
// read-only once this process's connection has it open (so that it can no
// longer be truncated under the map); without the map every check answers
// "changed", which only costs a renewal.
class SqliteCommitWatch {
 public:
  SqliteCommitWatch() = default;
  SqliteCommitWatch(const SqliteCommitWatch&) = delete;
  SqliteCommitWatch& operator=(const SqliteCommitWatch&) = delete;
  ~SqliteCommitWatch() { unmap(); }

  // Maps the header of `database`'s wal-index, when not mapped yet.
  void map(const char* database) {
    if (header_ != nullptr || database == nullptr || *database == '\0') return;
    std::string shm = std::string(database) + "-shm";
    int fd = ::open(shm.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(kWalIndexHeaderBytes)) {
      void* p = mmap(nullptr, kWalIndexHeaderBytes, PROT_READ, MAP_SHARED, fd, 0);
      if (p != MAP_FAILED) header_ = static_cast<const uint64_t*>(p);
    }
    ::close(fd);
  }
  void unmap() {
    if (header_ != nullptr) munmap(const_cast<uint64_t*>(header_), kWalIndexHeaderBytes);
    header_ = nullptr;
    taken_ = false;
  }
  // Remembers the header as it stands now.
  void take() {
    taken_ = header_ != nullptr;
    if (taken_) load(seen_);
  }
  // False only when the header is known to be the one taken.
  bool changed() const {
    if (!taken_) return true;
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    uint64_t diff = 0;
    for (size_t i = 0; i < kHeaderWords; ++i) diff |= __atomic_load_n(header_ + i, __ATOMIC_RELAXED) ^ seen_[i];
    return diff != 0;
  }

 private:
  // The header read a word at a time: the map starts on a page, so every
  // word is aligned.
  static constexpr size_t kHeaderWords = kWalIndexHeaderBytes / sizeof(uint64_t);
  static_assert(kHeaderWords * sizeof(uint64_t) == kWalIndexHeaderBytes);
  void load(uint64_t* out) const {
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    for (size_t i = 0; i < kHeaderWords; ++i) out[i] = __atomic_load_n(header_ + i, __ATOMIC_RELAXED);
  }
  const uint64_t* header_ = nullptr;
  uint64_t seen_[kHeaderWords] = {};
  bool taken_ = false;
};

}  // namespace zt
