// The collection report's selection dialogue on the message rows: the
// counselor's initials (or all) and the location (or all).
#pragma once

#include "collection/collection_selection.h"

namespace zt {

// Asks for the counselor, then for a location from 0 (all) to
// `location_count`, and ends with the "Ready to print report" line.
// Returns 0 with the choice in `sel`, or -1 when the operator quit.
[[nodiscard]] int ask_collection_selection(CollectionSelection* sel);

}  // namespace zt
