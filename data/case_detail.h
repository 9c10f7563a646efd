// Finding the detail record of the current case header.
#pragma once

#include <string>

namespace zt {

// Brings the detail record of the header in the "/zt1" buffer into the
// "/zt2" buffer.  0 when it is there, 1 when not (after the messages; the
// operator may have an empty one created).  On 1, `*why`, when given, says
// in the words of a report's incomplete line what became of the case:
// "CASE DETAIL MISSING FOR <name>" when there is none and none was made,
// or the failed read with its status.
[[nodiscard]] int fetch_case_detail(std::string* why = nullptr);

}  // namespace zt
