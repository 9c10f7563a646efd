#include "data/read_ahead.h"

namespace zt {

void ReadAhead::read_block(RecordBlock* b) {
  b->clear();
  if (status_ != 0) return;
  while (!b->full()) {
    entry_->rec_len = rec_len_;
    const int st = bt_get(entry_, key_, op_, key_num_);
    if (st != 0) {
      status_ = st;
      break;
    }
    op_ = kOpGetNext;
    b->keep();
  }
  if (b->count() > 0 && on_read_) on_read_(*b);
}

// The reading has ended: the file layer's status is the failed read's, as
// it was after that read.
bool ReadAhead::end() {
  done_ = true;
  btrv_errno = static_cast<int16_t>(status_);
  return false;
}

bool ReadAhead::next() {
  if (done_) return false;
  if (next_ == blocks_[current_].count()) {
    next_ = 0;
    if (!started_) {
      started_ = true;
      read_block(&blocks_[current_]);
    } else if (have_ahead_) {
      current_ = 1 - current_;
      have_ahead_ = false;
    } else {
      blocks_[current_].clear();
    }
    if (blocks_[current_].count() == 0) return end();
    // The block after this one is read while this one is handed out.
    read_block(&blocks_[1 - current_]);
    have_ahead_ = blocks_[1 - current_].count() > 0;
  }
  blocks_[current_].restore(next_++);
  return true;
}

}  // namespace zt
