/*
 * Writes each page's text and a form feed to the borrowed stream.
 */
#include "print/render/text_render.h"

#include <string>

namespace zt {

void TextPages::page(const Page& page) {
  std::string text = page.text();
  text += '\f';
  std::fwrite(text.data(), 1, text.size(), out_);
}

}  // namespace zt
