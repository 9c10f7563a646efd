/*
 * Fills the fontconfig function table from the header's list; the closing true completes the
 * expression the expanded list leaves open.
 */
#include "print/render/fontconfig_library.h"

namespace zt {

namespace {

bool fill(LibraryFunctions& functions, FontconfigLibrary* table) {
  return ZT_FONTCONFIG_FUNCTIONS(ZT_FIND_FUNCTION) true;
}

}  // namespace

LazyLibrary<FontconfigLibrary>& fontconfig_library() {
  static auto* library = new LazyLibrary<FontconfigLibrary>("libfontconfig.so.1", fill);  // never destroyed
  return *library;
}

}  // namespace zt
