// Records of one file kept as their reads left the entry's buffer, so that
// a pass can read a block of records ahead, tell the record manager what it
// will look up for the whole block (bt_prefetch), and then handle the
// records one by one, each put back as if just read.
#pragma once

#include <cstdint>
#include <vector>

#include "data/file_table.h"

namespace zt {

class RecordBlock {
 public:
  static constexpr int kRecords = 64;

  // Records of `entry`, each kept whole: the entry's buffer or
  // `rec_len`, whichever is larger.
  RecordBlock(FileEntry* entry, uint16_t rec_len);

  void clear() { count_ = 0; }
  bool full() const { return count_ == kRecords; }
  int count() const { return count_; }

  // Keeps the record in the entry's buffer, with its length, as the next
  // of the block.
  void keep();
  // The record kept at `i`, as it was read.
  const uint8_t* record(int i) const { return buffers_[static_cast<size_t>(i)].data(); }
  // Every record of the block, in the order kept.
  std::vector<const uint8_t*> records() const;
  // Puts the record kept at `i` back into the entry's buffer with its
  // length.
  void restore(int i);

 private:
  FileEntry* entry_;
  size_t size_;
  std::vector<std::vector<uint8_t>> buffers_;
  std::vector<uint16_t> lengths_;
  int count_ = 0;
};

}  // namespace zt
