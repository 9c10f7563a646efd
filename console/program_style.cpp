/*
 * Keeps a pointer, not a copy, so the bound style must outlive its use.
 */
#include "console/program_style.h"

#include <cassert>

namespace zt {

namespace {
const ProgramStyle* g_style = nullptr;
}

const ProgramStyle& program_style() {
  assert(g_style != nullptr);
  return *g_style;
}

void set_program_style(const ProgramStyle& style) { g_style = &style; }

}  // namespace zt
