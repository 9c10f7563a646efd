// cairo, the PDF drawing library, loaded the first time a run makes a PDF
// (a pdf: port, `ztutil render` to a PDF); other runs never load it.
//
// The PDF code calls cairo through this table (`cairo->cairo_fill(cr)`),
// not through definitions of its own named like cairo's: those would stand
// in for cairo's functions in any binary that also links cairo, and a call
// through the table shows at its place that the library may be missing.
// The types are those of cairo.h, cairo-pdf.h and cairo-ft.h.
#pragma once

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include "platform/dynlib/lazy_library.h"

namespace zt {

// Every cairo function the PDF code calls.
#define ZT_CAIRO_FUNCTIONS(X)                                                                                \
  X(cairo_create) X(cairo_destroy) X(cairo_fill) X(cairo_font_face_destroy) X(cairo_font_options_create)     \
  X(cairo_font_options_destroy) X(cairo_font_options_set_hint_metrics) X(cairo_font_options_set_hint_style) \
  X(cairo_ft_font_face_create_for_pattern) X(cairo_get_scaled_font) X(cairo_glyph_free)                      \
  X(cairo_matrix_init_scale) X(cairo_pdf_surface_create_for_stream) X(cairo_pdf_surface_set_metadata)        \
  X(cairo_pdf_surface_set_size) X(cairo_rectangle) X(cairo_scaled_font_text_to_glyphs)                       \
  X(cairo_set_font_face) X(cairo_set_font_matrix) X(cairo_set_font_options) X(cairo_set_font_size)           \
  X(cairo_set_source_rgb) X(cairo_show_glyphs) X(cairo_show_page) X(cairo_status) X(cairo_status_to_string)  \
  X(cairo_surface_destroy) X(cairo_surface_finish) X(cairo_surface_status) X(cairo_text_extents)

struct CairoLibrary {
  ZT_CAIRO_FUNCTIONS(ZT_LIBRARY_FUNCTION)
};

// libcairo.so.2's functions, loaded at the first table() (thread-safe):
// nullptr when the library is not installed or lacks one of them, and
// failure() then says why.  set_soname_for_tests() lets a test make it
// fail.
LazyLibrary<CairoLibrary>& cairo_library();

}  // namespace zt
