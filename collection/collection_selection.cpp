/*
 * Applies the operator's filters to one case: case_selected asks counselor_selected first, so
 * blank initials never reach the byte comparison, and a location of 0 skips the location test.
 */
#include "collection/collection_selection.h"

#include <cctype>

#include "util/text.h"

namespace zt {

bool counselor_selected(const CollectionSelection& sel) { return !is_blank(sel.counselor); }

bool counselor_matches(const char* typed, const uint8_t* director) {
  for (int i = 0; i < 3; ++i) {
    int a = std::tolower(static_cast<unsigned char>(typed[i]));
    int b = std::tolower(director[i]);
    if (a != b) return false;
    // The bytes are equal here, so both texts end at this position.
    if (a == 0) return true;
  }
  return true;
}

bool case_selected(const CollectionSelection& sel, const uint8_t* director, int location) {
  if (counselor_selected(sel) && !counselor_matches(sel.counselor, director)) return false;
  if (sel.location != 0 && location != sel.location) return false;
  return true;
}

}  // namespace zt
