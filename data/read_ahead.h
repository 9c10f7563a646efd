// Records of one file read a block ahead in key order, each kept as the
// read left the record buffer, so that a pass can tell the record manager
// what it will look up for the whole block (bt_prefetch) before it handles
// the block's records one by one, each as if just read.
#pragma once

#include <cstdint>
#include <vector>

#include "data/file_table.h"
#include "data/record_block.h"

namespace zt {

class ReadAhead {
 public:
  static constexpr int kRecords = RecordBlock::kRecords;

  // Reads `entry` on `key_num` in order with the caller's key buffer (Get
  // First on the first block, Get Next after), each read with `rec_len`
  // given, until the block is full or a read fails.  After a failed read
  // the block's records are still handed out; the status is then the
  // pass's to meet (status()), and nothing more is read.
  ReadAhead(FileEntry* entry, void* key, int key_num, uint16_t rec_len)
      : entry_(entry), key_(key), key_num_(key_num), rec_len_(rec_len), block_(entry, rec_len) {}

  // Puts the next record back into the entry's buffer: true, or false at
  // the end of the reading (status() then says how it ended).  `*fresh` is
  // set to true when a new block was read for it.
  bool next(bool* fresh);
  // The status that ended the reading (9 at the end of the file); 0 while
  // it goes on.
  int status() const { return done_ ? status_ : 0; }
  // The records of the block read last, as they were read.
  int count() const { return block_.count(); }
  const uint8_t* record(int i) const { return block_.record(i); }

 private:
  void read_block();
  bool end();

  FileEntry* entry_;
  void* key_;
  int key_num_;
  uint16_t rec_len_;
  int op_ = kOpGetFirst;
  RecordBlock block_;
  int next_ = 0;
  int status_ = 0;  // the read that ended the last block early, 0 if none
  bool done_ = false;
};

}  // namespace zt
