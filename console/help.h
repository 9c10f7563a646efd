// The help key: starts the package's help program "helper" (through PATH)
// with the help block shared with it, waits for it, and returns.
#pragma once

namespace zt {

// The help block shared with the help program (4096 bytes): help_context
// (unsigned 16-bit) at 0, help_detail (signed 16-bit) at 2, the 81-byte
// help text area at 21.  The help program gets two arguments: the number of
// an inherited file descriptor of the shared-memory block and the block's
// offset in it.  The calling program's name (at most 16 characters, zero
// terminated) is at 4, so that the help program shows that program's page.
inline constexpr int kHelpContextOffset = 0;
inline constexpr int kHelpDetailOffset = 2;
inline constexpr int kHelpProgramOffset = 4;
inline constexpr int kHelpProgramSize = 17;
inline constexpr int kHelpTextOffset = 21;
inline constexpr int kHelpTextSize = 81;
inline constexpr int kHelpBlockSize = 4096;

// Runs the help program with the terminal handed over to it, restores
// help_context afterwards.  When it cannot be started, shows "Error
// returned from HELP subsystem - %d, %d" (the start error number and
// help_detail, then the error in words) on row 22, waits for one key read
// directly and puts the screen back as it was before the message, so the
// interrupted prompt stands whole.
void run_help();

// Clears the help block; done when a console run starts.
void reset_help();

}  // namespace zt
