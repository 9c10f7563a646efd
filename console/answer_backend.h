// The console backend of a run without an operator (console/answers.h):
// console.cpp starts it when answers were given in advance.
#pragma once

#include <memory>

#include "console/backend.h"

namespace zt {

// The backend over the answers set_dialogue_answers gave; nullptr when
// none were given.
std::unique_ptr<ConsoleBackend> make_answer_backend();
// The console ended: console_unattended() is false again.
void end_answer_backend();

}  // namespace zt
