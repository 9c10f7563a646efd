// The start of every report program, shared by the summary run sequence
// and the collection report: the program's framework style, the screen,
// the data files and the company information, in this order.
#pragma once

#include <functional>

#include "console/program_style.h"
#include "data/file_table.h"

namespace zt {

// Binds the program's framework style and starts the screen: the console
// (unless a test started it, set_console_started_for_testing), the video
// attributes, the clock and the version line on row 0.  0, or 1 when the
// console cannot start.
[[nodiscard]] int start_program(const ProgramStyle& style, const char* version);

// Opens the firm: the file table (normal mode), then the program's own
// files through `open_more` (0, or 1 after its message), then the company
// information.  The message rows are cleared.  0, or 1 after the failure
// was shown, with the files closed again.
[[nodiscard]] int open_firm(FileTable& files, const std::function<int()>& open_more = nullptr);

// Test aid: the console was started by the test (console_start_with_keys),
// so start_program does not start it again.
void set_console_started_for_testing(bool started);

}  // namespace zt
