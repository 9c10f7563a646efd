// Fuzz target: the key script of the test interface (ZTKEYS).  Any text
// must parse or give a reason; parsed keys are plain key codes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<zt::ScriptKey> keys;
  std::string error;
  if (zt::parse_key_script(text, &keys, &error)) {
    // No key from nothing: at most one key per byte of script.
    if (keys.size() > size) std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  return 0;
}
