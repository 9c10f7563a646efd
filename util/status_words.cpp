/*
 * Puts words to numbers: record manager statuses go through one fixed switch, system error numbers
 * through the C library's strerror. status_with_words puts the number in front of status_in_words,
 * which wraps what status_meaning returns; read_errno_with_words words 0 itself and hands other
 * numbers to errno_with_words. No state is kept between calls.
 */
#include "util/status_words.h"

#include <cstring>

#include "platform/recmgr/btrv.h"

namespace zt {

// Returns string literals, so the pointer stays valid for the whole run and the caller must not
// free it.
const char* status_meaning(int status) {
  switch (status) {
    case kStatusOk: return "success";
    case kStatusInvalidOperation: return "invalid operation";
    case kStatusIoError: return "I/O error";
    case kStatusFileNotOpen: return "file not open";
    case kStatusKeyNotFound: return "key not found";
    case kStatusDuplicateKey: return "duplicate key";
    case kStatusInvalidKeyNumber: return "invalid key number";
    case kStatusInvalidPositioning: return "invalid positioning";
    case kStatusEndOfFile: return "end of file";
    case kStatusInvalidFileName: return "invalid file name";
    case kStatusFileNotFound: return "file not found";
    case kStatusInactive: return "record manager inactive";
    case kStatusDataBufferTooShort: return "data buffer too short";
    case kStatusCreateIoError: return "cannot create the file";
    case kStatusInvalidKeyCount: return "invalid number of keys";
    case kStatusInvalidKeyPosition: return "invalid key position";
    case kStatusInvalidRecordLength: return "invalid record length";
    case kStatusInvalidKeyLength: return "invalid key length";
    case kStatusNotRecordManagerFile: return "not a record manager file";
    case kStatusInvalidRecordAddress: return "invalid record address";
    case kStatusAccessDenied: return "access denied";
    case kStatusFileExists: return "file exists";
    case kStatusRecordInUse: return "record in use";
    case kStatusFileInUse: return "file in use";
    case kStatusServerUnreachable: return "database server not reachable";
    case kStatusLoginRefused: return "database server refused login";
    // Gaps such as 7 and negative numbers end here, so the result is never null and
    // status_in_words can append it unchecked.
    default: return "unknown status";
  }
}

std::string status_in_words(int status) { return std::string(" (") + status_meaning(status) + ")"; }

std::string status_with_words(int status) { return std::to_string(status) + status_in_words(status); }

std::string errno_with_words(int error_number) {
  return std::to_string(error_number) + " (" + std::strerror(error_number) + ")";
}

// Only the number is looked at, so the caller must pass 0 for a short read; an errno left over
// from an earlier call would be worded as the cause.
std::string read_errno_with_words(int error_number) {
  return error_number == 0 ? std::string("0 (the file is too short)") : errno_with_words(error_number);
}

}  // namespace zt
