// Fuzz target: any bytes as a printer stream, through the interpreter and
// the text of its pages, fed in pieces cut by the first byte so that
// sequences split across pieces are read too.  Every page stays within
// the widest carriage and the longest page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "print/render/page.h"
#include "print/render/printer_stream.h"

namespace {

struct CheckedPages : zt::PageSink {
  void page(const zt::Page& p) override {
    if (p.lines.size() > static_cast<size_t>(zt::PrinterStream::kMaxLinesPerPage)) std::abort();
    for (const zt::PrintedLine& l : p.lines) {
      if (l.cells.size() > static_cast<size_t>(zt::PrinterStream::kMaxColumns)) std::abort();
      if (!l.cells.empty() && l.cells.back().ch == 0) std::abort();
    }
    (void)p.text();
    (void)p.width();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 16;
  CheckedPages pages;
  zt::PrinterStream stream(pages);
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  while (!rest.empty()) {
    size_t n = rest.size() < piece ? rest.size() : piece;
    stream.feed(rest.substr(0, n));
    rest.remove_prefix(n);
  }
  stream.finish();
  return 0;
}
