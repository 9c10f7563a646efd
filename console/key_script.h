// The key script of the test interface: the text of a ZTKEYS file turned
// into key codes.  Each character is one key, except the tokens in angle
// brackets (<Enter> <Esc> <BS> <Tab> <Del> <Up> <Down> <Left> <Right> <Home>
// <End> <PgUp> <PgDn> <F1> ... <F10>, <lt> for "<", <tilde> for "~").  A "~"
// before a key marks it typed ahead.  Line ends are ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zt {

struct ScriptKey {
  int code;
  bool typed_ahead;  // a check for a waiting key finds it
};

// Parses the script.  False, with a one-line reason in *error, for an
// unknown token, an unclosed "<" or a "~" with no key after it.
bool parse_key_script(std::string_view text, std::vector<ScriptKey>* keys, std::string* error);

}  // namespace zt
