/*
 * Copies an entry's record buffer and length into numbered slots and back again. The slots are
 * made once and filled anew after clear(), which resets only the count.
 */
#include "data/record_block.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace zt {

RecordBlock::RecordBlock(FileEntry* entry, uint16_t rec_len)
    : entry_(entry), size_(std::max<size_t>(entry->buf_size, rec_len)), buffers_(kRecords), lengths_(kRecords) {}

void RecordBlock::keep() {
  assert(!full());
  const size_t i = static_cast<size_t>(count_++);
  // A refilled slot reuses its memory, so pointers from record() must not be kept past clear().
  buffers_[i].assign(entry_->rec_buf, entry_->rec_buf + size_);
  lengths_[i] = entry_->rec_len;
}

std::vector<const uint8_t*> RecordBlock::records() const {
  std::vector<const uint8_t*> out;
  out.reserve(static_cast<size_t>(count_));
  for (int i = 0; i < count_; ++i) out.push_back(record(i));
  return out;
}

void RecordBlock::restore(int i) {
  assert(i >= 0 && i < count_);
  const std::vector<uint8_t>& b = buffers_[static_cast<size_t>(i)];
  std::memcpy(entry_->rec_buf, b.data(), b.size());
  entry_->rec_len = lengths_[static_cast<size_t>(i)];
}

}  // namespace zt
