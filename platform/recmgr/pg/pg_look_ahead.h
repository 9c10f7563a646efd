// What the look-ahead hints of one server file read (pg_file.h): the
// entries of the Get Equal / Get Greater or Equal seeks and the records of
// the reads by position that a caller said will follow, each hint read in
// one statement on the file's connection.
//
// A hint's statement is sent without waiting for its answer, so that the
// server reads the next block while the caller handles the one before.
// The answer is read when a look-up needs it, when the next hint is sent
// (the hint before then comes into service), or when another statement on
// the connection comes first (the connection keeps the answer for it).
// What a hint read serves while it is younger than kSnapshotMaxMs, counted
// from when its statement was sent, and while this process has written
// nothing on the server since; a hint whose statement failed, or whose
// connection was lost, serves nothing, and the look-up asks the server as
// it would without the hint.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/recmgr/pg_connection.h"

namespace zt {

class PgLookAhead {
 public:
  // The entries a hint read at and after one ordered key: rows `first` to
  // `first + count - 1` of `rows` (columns: key, position, record), the
  // span `complete` when it reaches the end of the file; `taken` is when
  // the statement was sent.
  struct Span {
    const PgResult* rows = nullptr;
    int first = 0;
    int count = 0;
    bool complete = false;
    long long taken = 0;
  };

  explicit PgLookAhead(PgConnection* conn) : conn_(conn) {}

  // Puts the hint sent before into service and sends the statement that
  // reads, from the key table of key `key` of file `file_id` (`unique`
  // when it has no duplicates), the first `limit` entries at or after each
  // of `ordered_keys`.  `writes` is the process's count of server writes
  // now.  Answers the status of the sending.
  [[nodiscard]] int send_keys(int file_id, int key, bool unique, int limit, const std::vector<std::string>& ordered_keys,
                              unsigned long long writes);
  // The same for the records at `positions`.
  [[nodiscard]] int send_positions(int file_id, const std::vector<uint32_t>& positions, unsigned long long writes);

  // The entries read for a seek at or after `ordered_key` on `key`, when a
  // hint read them and they still serve (`writes` is the count now).
  // Spans handed out stay valid until the next call of this object.
  bool find_keys(int key, std::string_view ordered_key, unsigned long long writes, Span* out);
  // For a read by position: -1 when no hint that still serves read it; 0
  // with `*record` set; kStatusInvalidRecordAddress when the hint found no
  // record there.
  int find_position(uint32_t position, unsigned long long writes, std::string_view* record);

  // Reads the answers still on their way, putting them into service.
  void collect();
  // Reads the answers still on their way on the connection, then sends
  // the hints that follow on `conn` (the file moved to a connection of its
  // own).
  void move_to(PgConnection* conn) {
    collect();
    conn_ = conn;
  }

 private:
  struct KeysRead {
    int key = -2;  // none
    long long taken = 0;
    unsigned long long writes = 0;
    uint64_t ticket = 0;  // while its answer is on its way
    int limit = 0;
    PgResult rows;
    struct Entry {
      int first = 0;
      int count = 0;
    };
    std::unordered_map<std::string, Entry> spans;
    std::vector<Entry*> order;  // the distinct keys in the order sent
  };
  struct PositionsRead {
    bool live = false;
    long long taken = 0;
    unsigned long long writes = 0;
    uint64_t ticket = 0;
    PgResult rows;
    std::unordered_map<uint32_t, int> row_of;  // -1: no record there
  };

  // Reads the answer of the pending hint of keys into service: false when
  // it failed (the hint is then dropped).
  bool take_keys();
  bool take_positions();
  static bool serves(long long taken, unsigned long long writes_then, unsigned long long writes);

  PgConnection* conn_;
  std::unique_ptr<KeysRead> keys_ = std::make_unique<KeysRead>();
  std::unique_ptr<KeysRead> pending_keys_ = std::make_unique<KeysRead>();
  std::unique_ptr<PositionsRead> positions_ = std::make_unique<PositionsRead>();
  std::unique_ptr<PositionsRead> pending_positions_ = std::make_unique<PositionsRead>();
};

}  // namespace zt
