/*
 * Draws printed pages into a PDF through cairo, writing to a stream the caller supplies and keeps
 * open until the document is finished. The PdfPages constructor loads the libraries and both font
 * weights, page() lays out one sheet and draws its lines, and finish() completes the file.
 * Positions arrive in inches, become points at 72 to the inch and are shrunk where the sheet is
 * too small. The first error stays in error_: later pages are then skipped, and finish() returns
 * it.
 */
#include "print/render/pdf_render.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "print/render/cairo_library.h"
#include "print/render/fontconfig_library.h"

namespace zt {

namespace {

constexpr const char* kFamily = "DejaVu Sans Mono";
// The white border kept on every side of a sheet, in points.
constexpr double kMargin = 18;
// A glyph's height over its font size (ascent and descent of the family),
// kept within the line spacing.
// A glyph's height over its font size (ascent and descent of the family):
// glyphs are kept within their line.
constexpr double kGlyphHeight = 1.17;
// Paper sizes in points.
constexpr double kLetterWidth = 612;
constexpr double kLetterHeight = 792;
constexpr double kA4Width = 595.28;
constexpr double kA4Height = 841.89;

// cairo calls this with each piece of the PDF. A short write becomes an error status, which
// finish() finds on the surface.
cairo_status_t write_to(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::FILE*>(closure);
  return std::fwrite(data, 1, length, out) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// The family's face of the weight, through fontconfig; nullptr when the
// match is some other family (the font is not installed).
cairo_font_face_t* load_face(const CairoLibrary& cairo, const FontconfigLibrary& fc, bool bold) {
  FcPattern* pattern = fc.FcPatternCreate();
  fc.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
  fc.FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  fc.FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  // Both substitutions have to be made before FcFontMatch, which expects a completed pattern.
  fc.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  fc.FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = fc.FcFontMatch(nullptr, pattern, &result);
  fc.FcPatternDestroy(pattern);
  if (match == nullptr) return nullptr;
  FcChar8* family = nullptr;
  cairo_font_face_t* face = nullptr;
  // fontconfig offers its nearest font when the family is absent, so the name is compared. The
  // string belongs to match and has to be used before match is destroyed.
  if (fc.FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
      std::strcmp(reinterpret_cast<const char*>(family), kFamily) == 0) {
    face = cairo.cairo_ft_font_face_create_for_pattern(match);
  }
  fc.FcPatternDestroy(match);
  return face;
}

// The document's title: the line under the firm's name on the first page
// (the report's title line), blanks run together.
std::string title_of(const Page& page) {
  // Takes the second line that has words: "ACME", a blank line and "SALES   REPORT" give "SALES
  // REPORT". A page with one such line gives that line, a blank page an empty string.
  std::istringstream lines(page.text());
  std::string line;
  std::string first;
  while (std::getline(lines, line)) {
    std::string words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) words += (words.empty() ? "" : " ") + word;
    if (words.empty()) continue;
    if (!first.empty()) return words;
    first = words;
  }
  return first;
}

}  // namespace

static SheetLayout sheet_layout(const Page& page, double paper_w, double paper_h) {
  SheetLayout s;
  const double content_w = page.width() * 72;
  const double content_h = page.form_length * 72;
  s.landscape = page.landscape || content_w > paper_w - 2 * kMargin;
  s.width = s.landscape ? paper_h : paper_w;
  s.height = s.landscape ? paper_w : paper_h;
  const double usable_w = s.width - 2 * kMargin;
  const double usable_h = s.height - 2 * kMargin;
  // Scales only ever shrink. A blank page has width 0 and keeps 1, so there is no division by
  // zero.
  s.sx = content_w > usable_w ? usable_w / content_w : 1;
  s.sy = content_h > usable_h ? usable_h / content_h : 1;
  s.left = kMargin;
  s.top = kMargin;
  return s;
}

SheetLayout sheet_layout(const Page& page, Paper paper) {
  return paper == Paper::kA4 ? sheet_layout(page, kA4Width, kA4Height) : sheet_layout(page, kLetterWidth, kLetterHeight);
}

// Only "a4" and "A4" choose A4; an unset variable or any other value means Letter.
Paper paper_from_env() {
  const char* value = std::getenv("ZTPAPER");
  return value != nullptr && (std::strcmp(value, "a4") == 0 || std::strcmp(value, "A4") == 0) ? Paper::kA4
                                                                                                : Paper::kLetter;
}

std::string pdf_libraries_failure() {
  if (cairo_library().table() == nullptr) return cairo_library().failure();
  if (fontconfig_library().table() == nullptr) return fontconfig_library().failure();
  return "";
}

PdfPages::PdfPages(std::FILE* out, Paper paper)
    : out_(out),
      paper_w_(paper == Paper::kA4 ? kA4Width : kLetterWidth),
      paper_h_(paper == Paper::kA4 ? kA4Height : kLetterHeight),
      cairo_(cairo_library().table()),
      fontconfig_(fontconfig_library().table()) {
  // Either table pointer may be null, so this check has to come before the first call through
  // them.
  error_ = pdf_libraries_failure();
  if (!error_.empty()) return;
  faces_[0] = load_face(*cairo_, *fontconfig_, false);
  faces_[1] = load_face(*cairo_, *fontconfig_, true);
  if (faces_[0] == nullptr || faces_[1] == nullptr) {
    error_ = std::string("the font ") + kFamily + " is not installed";
    return;
  }
  surface_ = cairo_->cairo_pdf_surface_create_for_stream(write_to, out_, paper_w_, paper_h_);
  cr_ = cairo_->cairo_create(surface_);
  // cairo reports a failed surface or context through its status, not through a null pointer.
  if (cairo_->cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    error_ = cairo_->cairo_status_to_string(cairo_->cairo_status(cr_));
    return;
  }
  cairo_->cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "zt reports");
  // Exact glyph advances: a character's place comes from its column only.
  cairo_font_options_t* options = cairo_->cairo_font_options_create();
  cairo_->cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_->cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_->cairo_set_font_options(cr_, options);
  cairo_->cairo_font_options_destroy(options);
  for (int i = 0; i < 2; ++i) {
    cairo_->cairo_set_font_face(cr_, faces_[i]);
    // Measured at size 1000 and divided back, this gives the advance per unit of font size: 602
    // becomes 0.602. draw_line() divides by it, so a zero advance must not be stored.
    cairo_->cairo_set_font_size(cr_, 1000);
    cairo_text_extents_t ext;
    cairo_->cairo_text_extents(cr_, "0", &ext);
    if (ext.x_advance > 0) advance_[i] = ext.x_advance / 1000;
  }
  cairo_->cairo_set_source_rgb(cr_, 0, 0, 0);
}

PdfPages::~PdfPages() {
  // Completes a document the caller left open, but the error text is lost here; a caller that
  // needs the result has to call finish() itself.
  if (!finished_) finish();
  for (cairo_font_face_t* f : faces_) {
    if (f != nullptr) cairo_->cairo_font_face_destroy(f);
  }
}

// Changes cairo's font only when weight or size differs from the last call. Width and height are
// separate, so glyphs can be flattened to fit a line.
void PdfPages::set_font(bool bold, double size_x, double size_y) {
  int b = bold ? 1 : 0;
  if (b != font_bold_) {
    cairo_->cairo_set_font_face(cr_, faces_[b]);
    font_bold_ = b;
    // No real size is 0, so this forces the matrix to be set again for the new face.
    font_x_ = 0;
  }
  if (size_x != font_x_ || size_y != font_y_) {
    cairo_matrix_t m;
    cairo_->cairo_matrix_init_scale(&m, size_x, size_y);
    cairo_->cairo_set_font_matrix(cr_, &m);
    font_x_ = size_x;
    font_y_ = size_y;
  }
}

void PdfPages::page(const Page& page) {
  if (!error_.empty() || finished_) return;
  // Tried on each page until one has text, so leading blank pages do not cost the document its
  // title.
  if (!titled_) {
    std::string title = title_of(page);
    if (!title.empty()) {
      cairo_->cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
      titled_ = true;
    }
  }
  const SheetLayout sheet = sheet_layout(page, paper_w_, paper_h_);
  // cairo wants the size set before anything is drawn on the page.
  cairo_->cairo_pdf_surface_set_size(surface_, sheet.width, sheet.height);
  for (const PrintedLine& line : page.lines) {
    if (!line.empty()) draw_line(line, sheet.left, sheet.top, sheet.sx, sheet.sy);
  }
  // Reached for a blank page too, so it still takes up a sheet.
  cairo_->cairo_show_page(cr_);
}

// The face's glyph for a character (looked up once, then remembered).
unsigned long PdfPages::glyph(int bold, char32_t ch) {
  // A miss is looked up in the context's current font, so set_font() must already have chosen the
  // same weight, as draw_line() does. A failed lookup is remembered as index 0.
  auto found = glyphs_[bold].find(ch);
  if (found != glyphs_[bold].end()) return found->second;
  std::string utf8;
  append_utf8(utf8, ch);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  unsigned long index = 0;
  if (cairo_->cairo_scaled_font_text_to_glyphs(cairo_->cairo_get_scaled_font(cr_), 0, 0, utf8.data(),
                                               static_cast<int>(utf8.size()), &glyphs, &count, nullptr, nullptr,
                                               nullptr) == CAIRO_STATUS_SUCCESS &&
      count > 0) {
    index = glyphs[0].index;
  }
  cairo_->cairo_glyph_free(glyphs);
  glyphs_[bold].emplace(ch, index);
  return index;
}

// Draws the line in runs of one weight, underlining and pitch, each
// character at its own place.
void PdfPages::draw_line(const PrintedLine& line, double left, double top, double sx, double sy) {
  const std::vector<PrintedChar>& cells = line.cells;
  const double line_h = line.height * 72 * sy;
  size_t i = 0;
  while (i < cells.size()) {
    if (cells[i].ch == 0) {
      ++i;
      continue;
    }
    const PrintedChar& first = cells[i];
    const int bold = first.bold ? 1 : 0;
    const double cell_w = first.width * 72 * sx;
    // The size makes one advance fill one cell: at 10 characters to the inch the cell is 7.2
    // points, and 7.2 / 0.602 is about 11.96.
    const double size_x = cell_w / advance_[bold];
    // The height is held to the line but not below 0.6 of the width size. A 12-point line allows
    // 12 / 1.17, about 10.26, so 11.96 is cut to that.
    const double size_y = std::max(std::min(size_x, line_h / kGlyphHeight), size_x * 0.6);
    // Centres the text height in the line, then goes down 0.78 of it to the baseline: about 8.87
    // points below the line's top in the same example.
    const double baseline = top + line.y * 72 * sy + (line_h - size_y) / 2 + 0.78 * size_y;
    set_font(first.bold, size_x, size_y);
    run_.clear();
    size_t last = i;
    for (size_t j = i; j < cells.size(); ++j) {
      const PrintedChar& c = cells[j];
      // An empty cell does not end the run, so an underline carries on across the gap between two
      // underlined words.
      if (c.ch == 0) continue;
      if (c.bold != first.bold || c.underline != first.underline || c.width != first.width) break;
      run_.push_back(cairo_glyph_t{glyph(bold, c.ch), left + c.x * 72 * sx, baseline});
      // Marks the last character drawn, so that the underline stops there and not at a later empty
      // cell.
      last = j;
    }
    cairo_->cairo_show_glyphs(cr_, run_.data(), static_cast<int>(run_.size()));
    if (first.underline) {
      const double x0 = left + first.x * 72 * sx;
      const double x1 = left + (cells[last].x + cells[last].width) * 72 * sx;
      // The thickness follows the text height but stays at 0.3 points or more, so small print
      // keeps a visible line.
      cairo_->cairo_rectangle(cr_, x0, baseline + 0.12 * size_y, x1 - x0, std::max(0.06 * size_y, 0.3));
      cairo_->cairo_fill(cr_);
    }
    // The first cell always joins its own run, so this moves forward every time.
    i = last + 1;
  }
}

std::string PdfPages::finish() {
  // A second call does no work and returns the same result, which lets the destructor follow an
  // explicit finish().
  if (finished_) return error_;
  finished_ = true;
  if (cr_ != nullptr) {
    // The status has to be read before the context is destroyed, and an earlier error is kept.
    if (error_.empty() && cairo_->cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
      error_ = cairo_->cairo_status_to_string(cairo_->cairo_status(cr_));
    }
    cairo_->cairo_destroy(cr_);
    cr_ = nullptr;
  }
  if (surface_ != nullptr) {
    // Finishing sends the rest of the PDF through write_to(), so the surface status shows a failed
    // write only after this and must be read before the surface is destroyed.
    cairo_->cairo_surface_finish(surface_);
    if (error_.empty() && cairo_->cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
      error_ = cairo_->cairo_status_to_string(cairo_->cairo_surface_status(surface_));
    }
    cairo_->cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }
  return error_;
}

}  // namespace zt
