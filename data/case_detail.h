// Finding the detail record of the current case header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zt {

// Brings the detail record of the header in the "/zt1" buffer into the
// "/zt2" buffer.  0 when it is there, 1 when not (after the messages; the
// operator may have an empty one created).  On 1, `*why`, when given, says
// in the words of a report's incomplete line what became of the case:
// "CASE DETAIL MISSING FOR <name>" when there is none and none was made,
// or the failed read with its status.
[[nodiscard]] int fetch_case_detail(std::string* why = nullptr);

// Tells the record manager that the details of these case headers are
// fetched next (bt_prefetch), so that a run reading cases in another order
// than the details' key reaches them in one round trip per block.
void hint_case_details(const std::vector<const uint8_t*>& headers);

}  // namespace zt
