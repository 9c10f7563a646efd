/*
 * Keeps one process-wide loader for libpq and hands it the function that fills its table of
 * pointers.
 */
#include "platform/recmgr/pq_library.h"

namespace zt {

namespace {

bool fill(LibraryFunctions& functions, PqLibrary* table) {
  return ZT_PQ_FUNCTIONS(ZT_FIND_FUNCTION) true;
}

}  // namespace

LazyLibrary<PqLibrary>& pq_library() {
  static auto* library = new LazyLibrary<PqLibrary>("libpq.so.5", fill);  // never destroyed
  return *library;
}

}  // namespace zt
