// Printed pages as a PDF in DejaVu Sans Mono (embedded), drawn with cairo.
//
// Each page goes on a sheet of the paper (Letter, or A4), upright when its
// widest line fits across at its pitch, on its side when it does not (or
// when the stream asked for landscape).  A page whose lines do not fit
// across even then is narrowed to fit, and a form taller than the sheet is
// shortened to fit, so that every character of a page is on its sheet.
// Characters keep their columns: each sits at its pitch's position, so a
// text extraction gives back the page's lines.
#pragma once

#include <cairo.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "print/render/page.h"

namespace zt {

struct CairoLibrary;
struct FontconfigLibrary;

enum class Paper { kLetter, kA4 };

// ZTPAPER=a4 gives A4; unset or anything else, Letter.
Paper paper_from_env();

// Where a page goes on its sheet, in points.
struct SheetLayout {
  bool landscape = false;
  double width = 0;    // the sheet as it lies
  double height = 0;
  double sx = 1;       // across: the page's lines narrowed by this
  double sy = 1;       // down: the form shortened by this
  double left = 0;     // where the form's top left corner sits
  double top = 0;
};
SheetLayout sheet_layout(const Page& page, Paper paper);

// "" when the libraries that draw a PDF (cairo, fontconfig) are there,
// else why not, naming the library.  Loads them at the first call.
std::string pdf_libraries_failure();

class PdfPages final : public PageSink {
 public:
  // Writes the PDF to `out` as pages come.
  PdfPages(std::FILE* out, Paper paper);
  ~PdfPages() override;
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;

  // "" when the libraries and the fonts were found and the surface was
  // made, else why not.
  const std::string& error() const { return error_; }

  void page(const Page& page) override;
  // Ends the document (a document without pages gets one blank page).
  // "" on success, else the reason.
  std::string finish();

 private:
  void draw_line(const PrintedLine& line, double left, double top, double sx, double sy);
  void set_font(bool bold, double size_x, double size_y);
  unsigned long glyph(int bold, char32_t ch);

  std::FILE* out_;
  double paper_w_;
  double paper_h_;
  const CairoLibrary* cairo_;
  const FontconfigLibrary* fontconfig_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  cairo_font_face_t* faces_[2] = {nullptr, nullptr};  // regular, bold
  double advance_[2] = {0.6, 0.6};  // glyph advance per unit of font size
  // The font set last, so that it is set again only when it changes.
  int font_bold_ = -1;
  double font_x_ = 0;
  double font_y_ = 0;
  std::unordered_map<char32_t, unsigned long> glyphs_[2];  // by weight
  std::vector<cairo_glyph_t> run_;                         // the run being drawn
  bool titled_ = false;
  bool finished_ = false;
  std::string error_;
};

}  // namespace zt
