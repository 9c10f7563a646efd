// ztutil render IN OUT.pdf|OUT.txt: a printer stream captured earlier (a
// report printed to a file port) as a PDF or as plain text, exactly as the
// pdf: and text: ports make them.
#include <errno.h>

#include <cstdio>
#include <cstring>

#include "print/render/render.h"
#include "print/replacement_file.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

namespace {

bool ends_with(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

int cmd_render(const Args& args) {
  if (args.size() != 2) return fail("usage: ztutil render IN OUT.pdf|OUT.txt");
  const std::string& in_path = args[0];
  const std::string& out_path = args[1];
  RenderFormat format;
  if (ends_with(out_path, ".pdf") || ends_with(out_path, ".PDF")) {
    format = RenderFormat::kPdf;
  } else if (ends_with(out_path, ".txt") || ends_with(out_path, ".TXT")) {
    format = RenderFormat::kText;
  } else {
    return fail(out_path + ": the document's name must end in .pdf or .txt");
  }
  std::FILE* in = std::fopen(in_path.c_str(), "rb");
  if (in == nullptr) return fail(in_path + ": " + std::strerror(errno));
  ReplacementFile out;
  if (!out.open(out_path)) {
    std::fclose(in);
    return fail(out_path + ": " + out.error() + "; nothing written");
  }
  int pages = 0;
  std::string error = render_stream(format, in, out.file(), paper_from_env(), &pages);
  std::fclose(in);
  if (!error.empty()) return fail(out_path + ": " + error);
  if (!out.commit()) return fail(out_path + ": " + out.error());
  std::printf("%s: %d page%s\n", out_path.c_str(), pages, pages == 1 ? "" : "s");
  return 0;
}

}  // namespace zt::ztutil
