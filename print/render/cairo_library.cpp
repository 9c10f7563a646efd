/*
 * Fills the cairo function table from the header's list; the closing true completes the expression
 * the expanded list leaves open.
 */
#include "print/render/cairo_library.h"

namespace zt {

namespace {

bool fill(LibraryFunctions& functions, CairoLibrary* table) {
  return ZT_CAIRO_FUNCTIONS(ZT_FIND_FUNCTION) true;
}

}  // namespace

LazyLibrary<CairoLibrary>& cairo_library() {
  static auto* library = new LazyLibrary<CairoLibrary>("libcairo.so.2", fill);  // never destroyed
  return *library;
}

}  // namespace zt
