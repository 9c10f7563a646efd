// Code page 437, the character set of the screen cells, as Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace zt {

// The Unicode character shown for a code page 437 byte.  0 shows as a blank.
char32_t cp437_to_unicode(uint8_t ch);

// Appends the UTF-8 form of a code page 437 byte.
void append_cp437_utf8(std::string* out, uint8_t ch);

}  // namespace zt
