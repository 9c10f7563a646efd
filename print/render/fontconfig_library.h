// fontconfig, which finds the PDF's font, loaded the first time a run
// makes a PDF, beside cairo (cairo_library.h says why a table).  The types
// are those of fontconfig.h.
#pragma once

#include <fontconfig/fontconfig.h>

#include "platform/dynlib/lazy_library.h"

namespace zt {

// Every fontconfig function the PDF code calls.
#define ZT_FONTCONFIG_FUNCTIONS(X)                                                                       \
  X(FcConfigSubstitute) X(FcDefaultSubstitute) X(FcFontMatch) X(FcPatternAddInteger) X(FcPatternAddString) \
  X(FcPatternCreate) X(FcPatternDestroy) X(FcPatternGetString)

struct FontconfigLibrary {
  ZT_FONTCONFIG_FUNCTIONS(ZT_LIBRARY_FUNCTION)
};

// libfontconfig.so.1's functions, loaded at the first table() (thread-safe):
// nullptr when the library is not installed or lacks one of them, and
// failure() then says why.  set_soname_for_tests() lets a test make it
// fail.
LazyLibrary<FontconfigLibrary>& fontconfig_library();

}  // namespace zt
