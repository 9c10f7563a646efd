#include <cstdio>

#include "platform/recmgr/btrv.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

namespace {

const char* status_text(int status) {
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
    default: return "unknown status";
  }
}

}  // namespace

std::string status_words(int status) {
  return "status " + std::to_string(status) + " (" + status_text(status) + ")";
}

int fail(const std::string& message) {
  std::fprintf(stderr, "ztutil: %s\n", message.c_str());
  return 1;
}

std::string kind_of_path(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace zt::ztutil
