// The meaning in words of the numbers that operator messages carry: record
// manager statuses and system error numbers.  A message keeps its text and
// its number as they are, and the words follow the number, for example
// "Error opening /srv/zt/zt1 - 12 (file not found)".
#pragma once

#include <string>

namespace zt {

// "file not found" for status 12; "unknown status" for a number the record
// manager does not give.
const char* status_meaning(int status);

// " (file not found)": the words that follow a status in a message.
std::string status_in_words(int status);
// "12 (file not found)": a status with its words, for a message's "%s".
std::string status_with_words(int status);

// "13 (Permission denied)": a system error number with its words.
std::string errno_with_words(int error_number);
// The same for a failed read, where 0 means that the read ended before the
// data did: "0 (the file is too short)".
std::string read_errno_with_words(int error_number);

}  // namespace zt
