#include "data/read_ahead.h"

namespace zt {

void ReadAhead::read_block() {
  block_.clear();
  next_ = 0;
  while (!block_.full()) {
    entry_->rec_len = rec_len_;
    const int st = bt_get(entry_, key_, op_, key_num_);
    if (st != 0) {
      status_ = st;
      return;
    }
    op_ = kOpGetNext;
    block_.keep();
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
  if (next_ == block_.count()) {
    if (status_ != 0) return end();
    read_block();
    *fresh = true;
    if (block_.count() == 0) return end();
  }
  block_.restore(next_++);
  return true;
}

}  // namespace zt
