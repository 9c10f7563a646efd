// Records of one file read ahead in key order, a block at a time, each
// kept as the read left the record buffer, so that a pass can tell the
// record manager what it will look up for a whole block (bt_prefetch)
// while it still handles the block before, and then handle the block's
// records one by one, each as if just read.
#pragma once

#include <cstdint>
#include <functional>

#include "data/file_table.h"
#include "data/record_block.h"

namespace zt {

class ReadAhead {
 public:
  static constexpr int kRecords = RecordBlock::kRecords;

  // Called with each block as soon as it is read: the first two blocks
  // before the first record is handed out, each later one when the
  // handing out of the block before it begins.
  using BlockRead = std::function<void(const RecordBlock&)>;

  // Reads `entry` on `key_num` in order with the caller's key buffer (Get
  // First on the first block, Get Next after), each read with `rec_len`
  // given, until the block is full or a read fails.  After a failed read
  // the records read before it are still handed out; the status is then
  // the pass's to meet (status()), and nothing more is read.
  ReadAhead(FileEntry* entry, void* key, int key_num, uint16_t rec_len, BlockRead on_read = nullptr)
      : entry_(entry),
        key_(key),
        key_num_(key_num),
        rec_len_(rec_len),
        on_read_(std::move(on_read)),
        blocks_{RecordBlock(entry, rec_len), RecordBlock(entry, rec_len)} {}

  // Puts the next record back into the entry's buffer: true, or false at
  // the end of the reading (status() then says how it ended).
  bool next();
  // The status that ended the reading (9 at the end of the file); 0 while
  // it goes on.
  int status() const { return done_ ? status_ : 0; }

 private:
  void read_block(RecordBlock* b);
  bool end();

  FileEntry* entry_;
  void* key_;
  int key_num_;
  uint16_t rec_len_;
  BlockRead on_read_;
  int op_ = kOpGetFirst;
  // The block handed out and the one read after it.
  RecordBlock blocks_[2];
  int current_ = 0;
  bool started_ = false;
  bool have_ahead_ = false;
  int next_ = 0;
  int status_ = 0;  // the read that ended the reading early, 0 if none
  bool done_ = false;
};

}  // namespace zt
