// Test support for the record manager: Create specifications built from a
// short description, and the case header file's definition.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zt {

struct TestSegment {
  uint16_t position;  // counted from 1
  uint16_t length;
  uint16_t flags = 0;  // kSegMoreSegments is added where another segment follows
  uint8_t type = 0;    // an extended type other than 0 adds kSegExtendedType
  uint8_t null_value = 0;
};

using TestKey = std::vector<TestSegment>;

// A Create specification.  When any segment asks for the alternate
// collating sequence, the upper-case sequence "UPPERALT" is appended.
std::string build_file_spec(uint16_t record_length, const std::vector<TestKey>& keys, uint16_t file_flags = 0);

// The case header file: 937 bytes, 13 keys as the package defines them.
std::string case_header_file_spec();

// Creates a file with `spec` at `path` (replacing one); returns the status.
[[nodiscard]] int create_file(const std::string& path, const std::string& spec);

// A fresh temporary directory.
std::string make_scratch_dir();

}  // namespace zt
