// A pass over records of one file read a block ahead: the pass's own reads
// (with whatever repositionings it makes) fill a block of the records it
// hands out, the record manager is told what the block's records will look
// up (bt_prefetch), and each record is then put back into the buffer and
// handled as if just read.  From the second block on, the next block is
// read and asked for before the one in hand is handled, so that the server
// reads its look-ups while the client handles the block before; the first
// block is handled first, its look-ups telling the record manager how many
// rows each of the next block's takes.  The end of the reading (its status
// in btrv_errno) is met once every record read before it was handled; a
// pass the handling ends leaves the records read ahead unused.
#pragma once

#include <cstdint>
#include <functional>

#include "data/file_table.h"
#include "data/record_block.h"

namespace zt {

// What handle answers to go on with the next record.
inline constexpr int kPassGoesOn = -1;
// What run_block_pass answers when the reading ended and every record was
// handled.
inline constexpr int kPassReadingEnded = -2;

struct BlockPass {
  FileEntry* entry = nullptr;
  uint16_t rec_len = 0;
  // Every record handled before the next is read, nothing asked for ahead
  // (a trace shows its messages between the reads).
  bool one_by_one = false;
  // Reads on to the next record to hand out: true with it in the entry's
  // buffer; false when the reading ended, with its status in btrv_errno.
  std::function<bool()> next;
  // Tells the record manager what the block's records look up; may be
  // empty.
  std::function<void(const RecordBlock&)> hint;
  // Handles the record in the entry's buffer (btrv_errno 0, as its read
  // left it): kPassGoesOn, or the pass's result.
  std::function<int()> handle;
};

// Runs the pass: the answer of the handle call that ended it, or
// kPassReadingEnded with btrv_errno as the end of the reading left it.
[[nodiscard]] int run_block_pass(const BlockPass& pass);

}  // namespace zt
