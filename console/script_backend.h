// The console backend of the test interface: keys from a key script, the
// screen appended to a screen file at every key wait and once at the end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/key_script.h"

namespace zt {

// `screen_path` empty: no screen file.
std::unique_ptr<ConsoleBackend> make_script_backend(std::vector<ScriptKey> keys,
                                                    std::string screen_path);

}  // namespace zt
