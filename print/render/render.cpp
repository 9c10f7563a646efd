/*
 * Reads a printer stream in blocks, passes it through a PrinterStream to a PDF or text sink, and
 * reports the first failure in words. The sink is made first and must outlive the interpreter,
 * which keeps a reference to it.
 */
#include "print/render/render.h"

#include <errno.h>

#include <cstring>
#include <memory>

#include "print/render/printer_stream.h"
#include "print/render/text_render.h"

namespace zt {

namespace {

std::string io_error(const char* what) {
  // A failed call may leave errno at 0, and EIO then stands in for the cause.
  return std::string(what) + ": " + std::strerror(errno != 0 ? errno : EIO);
}

}  // namespace

std::string render_stream(RenderFormat format, std::FILE* in, std::FILE* out, Paper paper, int* pages) {
  std::unique_ptr<PdfPages> pdf;
  std::unique_ptr<TextPages> text;
  PageSink* sink;
  if (format == RenderFormat::kPdf) {
    pdf = std::make_unique<PdfPages>(out, paper);
    if (!pdf->error().empty()) return pdf->error();
    sink = pdf.get();
  } else {
    text = std::make_unique<TextPages>(out);
    sink = text.get();
  }
  PrinterStream stream(*sink);
  char buf[65536];
  errno = 0;
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) stream.feed(std::string_view(buf, n));
  if (std::ferror(in)) return io_error("reading the stream");
  stream.finish();
  if (pages != nullptr) *pages = stream.pages();
  if (pdf != nullptr) {
    std::string error = pdf->finish();
    if (!error.empty()) return error;
  }
  // Cleared so that an older error is not reported as the cause.
  errno = 0;
  if (std::fflush(out) != 0 || std::ferror(out)) return io_error("writing the document");
  return "";
}

}  // namespace zt
