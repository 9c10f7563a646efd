// What the operator chose for one run of the collection report: one
// counselor (funeral director) or all, one location or all.
#pragma once

#include <cstdint>

namespace zt {

struct CollectionSelection {
  char counselor[4] = {0, 0, 0, 0};  // typed initials, NUL-terminated; empty for all
  int location = 0;                  // 1-based location number, 0 for all
};

// True when a counselor was chosen (the typed text is not blank).
bool counselor_selected(const CollectionSelection& sel);

// True when the case's 3-byte `director` field matches the typed initials:
// compared without regard to letter case over at most 3 characters,
// stopping at the zero byte that ends the typed text.  Fewer than 3 typed
// initials therefore match only a director that ends there with a zero
// byte ("AB" does not match "AB ").
bool counselor_matches(const char* typed, const uint8_t* director);

// True when the case passes both filters of the selection.
bool case_selected(const CollectionSelection& sel, const uint8_t* director, int location);

}  // namespace zt
