// Keys, masked fields and yes/no answers.  F3 is QUIT everywhere; every
// routine hands it back as a distinct result.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/terminal/key_codes.h"

namespace zt {

// The next key code; waits for a key.  F5 comes as 7Fh; Esc and F1 run the
// help program and then give 71Bh.
int get_key();
// Like get_key, keeping the clock on row 0 current while waiting.
int wait_key();
// True when a key is waiting (typed ahead); does not take it.
bool key_waiting();

// Edits a field of `max_len` (1-3) characters shown as dots at the cursor.
// `buffer` has room for max_len + 1.  Returns the number of characters
// entered (the text is terminated), or -1 for QUIT.
int edit_field(char* buffer, int max_len);

// Edits a date over the mask (normally "00/00/00") at the cursor.  Returns
// the packed date, 0 for no valid date, or -1 for QUIT.
int32_t edit_date(std::string_view mask);

// Yes/no without echo: 1 for Y/y, -1 for QUIT; strict: 0 for N/n and other
// keys ignored; not strict: 0 for any other key.
int ask_yes_no(int strict);

// Keyboard mode from the workstation file (no effect on this platform).
void set_enhanced_keyboard(bool enhanced);

}  // namespace zt
