// The manual page of a report program, made from its description
// (console/program_catalog.h, console/dialogue_steps.h): the dialogue, the
// options that answer it, the keys, the environment and the exit statuses.
#pragma once

#include <string>
#include <vector>

#include "console/program_catalog.h"

namespace zt::manpages {

struct PageDate {
  std::string version;  // "1.0.0"
  std::string date;     // "December 2026"
};

// The page in troff (man macros).  `others`: the package's other programs,
// named under SEE ALSO.
std::string report_man_page(const ProgramDescription& program, const PageDate& when,
                            const std::vector<std::string>& others);

// A text as troff input: backslashes and minus signs escaped, a line that
// would start with a control character protected.
std::string troff_text(const std::string& text);

}  // namespace zt::manpages
