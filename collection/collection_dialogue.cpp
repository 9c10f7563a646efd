/*
 * Asks for the two filters of the report on one screen row, first the counselor, then the location
 * beside the echoed counselor. A negative result from either question ends the dialogue at once,
 * and the selection may then be half filled.
 */
#include "collection/collection_dialogue.h"

#include <cstdlib>
#include <cstring>

#include "console/answers.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "data/company.h"
#include "util/text.h"

namespace zt {

namespace {

constexpr int kAttr = 1;
constexpr int kPromptRow = 22;

int ask_counselor(CollectionSelection* sel) {
  put_text(kPromptRow, 1,
           "Select a particular counselor, or all? (3 initials or ENTER for all): ", kAttr);
  // Three typed characters leave the fourth byte zero, which ends the string.
  std::memset(sel->counselor, 0, sizeof sel->counselor);
  ask(Question::kCounselor);
  if (edit_field(sel->counselor, 3) < 0) return -1;
  clear_line(kPromptRow);
  if (sel->counselor[0] == '\0')
    put_text(kPromptRow, 1, "Counselor: ALL", kAttr);
  else
    put_text(kPromptRow, 1, strprintf("Counselor: %.3s", sel->counselor), kAttr);
  return 0;
}

int ask_location(CollectionSelection* sel) {
  // With a two-digit count the prompt fills columns 18 to 72, so typing starts at 73.
  put_text(kPromptRow, 18,
           strprintf("Select a particular location? (1-%d or ENTER for all): ", location_count),
           kAttr);
  for (;;) {
    char text[4] = {0, 0, 0, 0};
    set_cursor(kPromptRow, 73);
    ask(Question::kLocation);
    if (edit_field(text, 3) < 0) return -1;
    // Empty or non-numeric text gives 0, which means all; -1 or a number above location_count asks
    // again.
    int location = std::atoi(text);
    if (location >= 0 && location <= location_count) {
      sel->location = location;
      break;
    }
  }
  if (sel->location == 0) put_text(kPromptRow, 73, "ALL", kAttr);
  return 0;
}

}  // namespace

int ask_collection_selection(CollectionSelection* sel) {
  if (ask_counselor(sel) < 0) return -1;
  if (ask_location(sel) < 0) return -1;
  put_text(23, 1, "Ready to print report, position paper and set top of form.", kAttr);
  return 0;
}

}  // namespace zt
