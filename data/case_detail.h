// Finding the detail record of the current case header.
#pragma once

namespace zt {

// Brings the detail record of the header in the "/zt1" buffer into the
// "/zt2" buffer.  0 when it is there, 1 when not (after the messages; the
// operator may have an empty one created).
[[nodiscard]] int fetch_case_detail();

}  // namespace zt
