// Plain text of printed pages: each page's lines as a person reads them
// off the paper (Page::text), pages separated by a form feed, UTF-8.
#pragma once

#include <cstdio>

#include "print/render/page.h"

namespace zt {

class TextPages final : public PageSink {
 public:
  explicit TextPages(std::FILE* out) : out_(out) {}
  void page(const Page& page) override;

 private:
  std::FILE* out_;
};

}  // namespace zt
