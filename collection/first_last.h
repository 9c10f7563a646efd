// Rearranging a payor name for the collection report.
#pragma once

#include <string>
#include <string_view>

namespace zt {

// The payor name as printed.  Names are stored last name first ("SMITH,
// JOHN"); the result puts the first name first ("JOHN SMITH").
//   - n is cut to 35 and at most n characters of `text` are taken;
//   - everything from the first "/" on is dropped;
//   - with a comma: the last name is the part before it, the first name
//     begins two characters after it (the comma and the blank that follows
//     it are skipped, whatever that character is) and loses its trailing
//     blanks; the result is first name, one blank, last name (the first
//     name is empty when nothing follows the comma);
//   - without a comma the cut text is returned as it is.
std::string first_last(std::string_view text, int n);

}  // namespace zt
