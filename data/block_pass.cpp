#include "data/block_pass.h"

#include <cassert>
#include <utility>

namespace zt {

namespace {

// A block as read: whether the reading ended in it, and the status it
// ended with.
struct Filled {
  bool ended = false;
  int16_t status = 0;
};

Filled fill(const BlockPass& pass, RecordBlock* block, int size) {
  block->clear();
  while (block->count() < size) {
    if (!pass.next()) return Filled{true, btrv_errno};
    block->keep();
  }
  return Filled{false, btrv_errno};
}

void ask_for(const BlockPass& pass, const RecordBlock& block) {
  if (pass.one_by_one || !pass.hint || block.count() == 0) return;
  const int16_t status = btrv_errno;
  pass.hint(block);
  btrv_errno = status;
}

}  // namespace

int run_block_pass(const BlockPass& pass) {
  assert(pass.entry != nullptr && pass.next && pass.handle);
  const int size = pass.one_by_one ? 1 : RecordBlock::kRecords;
  RecordBlock first(pass.entry, pass.rec_len), second(pass.entry, pass.rec_len);
  RecordBlock* in_hand = &first;
  RecordBlock* ahead = &second;
  Filled state = fill(pass, in_hand, size);
  ask_for(pass, *in_hand);
  // The first block is handled before the next is read: its look-ups tell
  // the record manager how many rows each of the next block's takes.
  bool first_block = true;
  for (;;) {
    Filled ahead_state;
    const bool read_ahead = !state.ended && !pass.one_by_one && !first_block;
    first_block = false;
    if (read_ahead) {
      ahead_state = fill(pass, ahead, size);
      ask_for(pass, *ahead);
    }
    for (int i = 0; i < in_hand->count(); ++i) {
      in_hand->restore(i);
      btrv_errno = kStatusOk;  // as the record's read left it
      if (int result = pass.handle(); result != kPassGoesOn) return result;
    }
    if (state.ended) {
      btrv_errno = state.status;
      return kPassReadingEnded;
    }
    if (read_ahead) {
      std::swap(in_hand, ahead);
      state = ahead_state;
    } else {
      state = fill(pass, in_hand, size);
      ask_for(pass, *in_hand);
    }
  }
}

}  // namespace zt
