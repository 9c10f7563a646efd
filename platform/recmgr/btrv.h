// The record manager call.  Every data file of the package is reached
// through this one entry point; the file layer (data/file_table.h) and the
// creation of sort files are its only callers in the report code.
//
// Each data file is one SQLite database at the file's path (no extension),
// or, when ZTSERVER holds a connection string, a file of that PostgreSQL
// database named by the same path (storage.h).  Many processes may use one
// file at a time; see docs/architecture.md.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zt {

// Size of the position block the caller keeps per open file.
inline constexpr int kPosBlockSize = 128;
// Size of the key buffer the caller passes (the key length given is 255).
inline constexpr int kKeyBufferSize = 255;
// Longest path the record manager accepts (status 11 beyond it).
inline constexpr int kMaxPathLength = 255;

// Operation codes.
enum BtrvOp : int {
  kOpOpen = 0,
  kOpClose = 1,
  kOpInsert = 2,
  kOpUpdate = 3,
  kOpDelete = 4,
  kOpGetEqual = 5,
  kOpGetNext = 6,
  kOpGetPrevious = 7,
  kOpGetGreater = 8,
  kOpGetGreaterOrEqual = 9,
  kOpGetLess = 10,
  kOpGetLessOrEqual = 11,
  kOpGetFirst = 12,
  kOpGetLast = 13,
  kOpCreate = 14,
  kOpStat = 15,
  kOpGetPosition = 22,
  kOpBeginTransaction = 19,
  kOpEndTransaction = 20,
  kOpAbortTransaction = 21,
  kOpGetDirect = 23,
  kOpStepNext = 24,
  kOpReset = 28,
  kOpStepFirst = 33,
  kOpKeyOnlyBias = 50,    // added to a Get operation: key only, no record
  kOpNoWaitBias = 200,    // added to Open: answer 85 at once when locked
};

// Open modes (the key number of Open).
enum BtrvOpenMode : int {
  kModeNormal = 0,
  kModeAccelerated = -1,
  kModeReadOnly = -2,
  kModeExclusive = -4,
};

// Status codes.
enum BtrvStatus : int {
  kStatusOk = 0,
  kStatusInvalidOperation = 1,
  kStatusIoError = 2,
  kStatusFileNotOpen = 3,
  kStatusKeyNotFound = 4,
  kStatusDuplicateKey = 5,
  kStatusInvalidKeyNumber = 6,
  kStatusInvalidPositioning = 8,
  kStatusEndOfFile = 9,
  kStatusInvalidFileName = 11,
  kStatusFileNotFound = 12,
  kStatusInactive = 20,
  kStatusDataBufferTooShort = 22,
  kStatusCreateIoError = 25,
  kStatusInvalidKeyCount = 26,
  kStatusInvalidKeyPosition = 27,
  kStatusInvalidRecordLength = 28,
  kStatusInvalidKeyLength = 29,
  kStatusNotRecordManagerFile = 30,
  kStatusInvalidRecordAddress = 43,  // Get Direct on a position that holds no record
  kStatusTransactionActive = 37,  // Begin Transaction while one is open
  kStatusNoTransaction = 39,      // End or Abort Transaction without one
  kStatusAccessDenied = 46,
  kStatusFileExists = 59,
  kStatusRecordInUse = 84,
  kStatusFileInUse = 85,
  kStatusServerUnreachable = 91,  // the database server cannot be reached (or was lost)
  kStatusLoginRefused = 94,       // the database server refused the login
};

// Segment flags of the Create specification.
enum SegmentFlag : uint16_t {
  kSegDuplicates = 0x0001,
  kSegModifiable = 0x0002,
  kSegBinary = 0x0004,
  kSegNullAll = 0x0008,     // not indexed when every segment equals its null value
  kSegMoreSegments = 0x0010,
  kSegAltCollate = 0x0020,
  kSegDescending = 0x0040,
  kSegExtendedType = 0x0100,
  kSegNullAny = 0x0200,     // not indexed when any segment so flagged is null
  kSegCaseInsensitive = 0x0400,
};

// Extended key types.
enum ExtendedType : uint8_t {
  kTypeString = 0,
  kTypeInteger = 1,
  kTypeDate = 3,
  kTypeZString = 11,
  kTypeUnsignedBinary = 14,
};

// Layout of the Create specification in the data buffer.
inline constexpr int kSpecFileBlockSize = 16;
inline constexpr int kSpecSegmentBlockSize = 16;
inline constexpr uint8_t kAltSequenceMark = 0xAC;
inline constexpr int kAltSequenceSize = 1 + 8 + 256;

// The record manager call.
//   op        operation code (plus the key-only or no-wait bias)
//   pos_blk   the caller's 128-byte position block of the open file
//   data_buf  record (or Create specification, or Stat answer)
//   data_len  in: size of data_buf; out: bytes returned
//   key_buf   key value (rewritten with the key found, exactly the key's
//             length in bytes: callers pass buffers as long as the key);
//             path (NUL-terminated) for Open/Create
//   key_num   key number, or the open mode for Open
// Returns the status (0 for success).
[[nodiscard]] int BTRV(int op, void* pos_blk, void* data_buf, uint16_t* data_len,
         void* key_buf, int key_num);

// Many Inserts at once, for loading a file: the records into the file open
// at `pos_blk`, in order, as that many Inserts (key number 0) would,
// stopping at the first one refused, whose status is answered; `*inserted`
// is how many went in before it.  Inside a transaction (Begin on that
// block) the storage engine may send them together (the database server
// copies them in a few statements); a refusal there leaves the
// transaction for the caller to abort.  The file has no current record
// afterwards.
[[nodiscard]] int btrv_insert_many(void* pos_blk, const std::vector<std::string>& records, size_t* inserted);

// A look-ahead hint for the file open at `pos_blk`: Get Equal or Get
// Greater or Equal calls on key `key_num` with these key buffers (each as
// long as the key, as the call would take it) are about to follow, in any
// order.  On the database server the entries are asked for now, in one
// statement the server works on while the caller goes on, and those calls
// (and the Get Next calls that go on from them) are answered from what it
// read, until kSnapshotMaxMs after it was asked for or until this process
// writes to a file on the server; a hint given while the one before is
// still on its way leaves that one in service, so that a pass may hint
// its next block while it handles the one in hand.  On SQLite files it
// does nothing.  What the calls answer never changes, only how fresh a
// commit of another process they see, within the same bound as a scan
// that goes on.  The current record stays as it was.  Answers 0, or the
// status of asking (a read that fails later leaves the calls that follow
// to ask on their own).
[[nodiscard]] int btrv_prefetch(void* pos_blk, int key_num, const std::vector<std::string>& key_values);
// The same hint for Get Direct calls on these positions.
[[nodiscard]] int btrv_prefetch_positions(void* pos_blk, const std::vector<uint32_t>& positions);

// Holds the lock every BTRV call holds while it works.  The whole-file work
// of data_file.h and the server's guards take it too, so that the threads
// of a process never use the record manager's state at once (on the
// server one session serves them all).  Never taken inside a BTRV call.
[[nodiscard]] std::unique_lock<std::mutex> hold_record_manager();

}  // namespace zt
