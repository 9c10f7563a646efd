#include "data/read_ahead.h"

#include <algorithm>
#include <cstring>

namespace zt {

void ReadAhead::read_block() {
  count_ = 0;
  next_ = 0;
  const size_t size = std::max<size_t>(entry_->buf_size, rec_len_);
  if (buffers_.empty()) {
    buffers_.resize(kRecords);
    lengths_.resize(kRecords);
  }
  while (count_ < kRecords) {
    entry_->rec_len = rec_len_;
    const int st = bt_get(entry_, key_, op_, key_num_);
    if (st != 0) {
      status_ = st;
      return;
    }
    op_ = kOpGetNext;
    buffers_[static_cast<size_t>(count_)].assign(entry_->rec_buf, entry_->rec_buf + size);
    lengths_[static_cast<size_t>(count_)] = entry_->rec_len;
    ++count_;
  }
}

// The reading has ended: the file layer's status is the failed read's, as
// it was after that read.
bool ReadAhead::end() {
  done_ = true;
  btrv_errno = static_cast<int16_t>(status_);
  return false;
}

bool ReadAhead::next(bool* fresh) {
  *fresh = false;
  if (next_ == count_) {
    if (status_ != 0) return end();
    read_block();
    *fresh = true;
    if (count_ == 0) return end();
  }
  const std::vector<uint8_t>& b = buffers_[static_cast<size_t>(next_)];
  std::memcpy(entry_->rec_buf, b.data(), b.size());
  entry_->rec_len = lengths_[static_cast<size_t>(next_)];
  ++next_;
  return true;
}

}  // namespace zt
