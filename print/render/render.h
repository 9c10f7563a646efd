// Renders a captured printer stream into a PDF or a plain text document.
#pragma once

#include <cstdio>
#include <string>

#include "print/render/pdf_render.h"

namespace zt {

enum class RenderFormat { kPdf, kText };

// Reads the stream from `in` to its end and writes the document to `out`.
// "" on success, else the reason in words (a read or write error, the
// font missing).  `pages`, when given, receives the number of pages.
std::string render_stream(RenderFormat format, std::FILE* in, std::FILE* out, Paper paper, int* pages = nullptr);

}  // namespace zt
