// The meaning in words of the numbers that operator messages carry: record
// manager statuses and system error numbers.  A message keeps its text and
// number as they are and gets the words after the number, for example
// "Error opening /srv/zt/zt1 - 12 (file not found)".
#pragma once

#include <string>

namespace zt {

// "file not found" for status 12; "unknown status" for a number the record
// manager does not give.
const char* status_meaning(int status);

// " (file not found)": the words that follow a status in a message.
std::string status_in_words(int status);

// " (Permission denied)": the words that follow a system error number.
std::string errno_in_words(int error_number);

}  // namespace zt
