/*
 * Turns key script text into a list of key codes, each with a typed-ahead mark. parse_key_script
 * makes one pass, looking up bracketed names through named_key and taking other characters as
 * their own codes. On failure the output list still holds the keys parsed before the error.
 */
#include "console/key_script.h"

#include "console/keyboard.h"

namespace zt {

namespace {

struct NamedKey {
  const char* name;
  int code;
};

// The last two entries let a script type the two characters the parser reserves.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", kKeyEnter}, {"Esc", kKeyEsc},   {"BS", kKeyBackspace}, {"Tab", kKeyTab},
    {"Del", kKeyDel},     {"Up", kKeyUp},     {"Down", kKeyDown},    {"Left", kKeyLeft},
    {"Right", kKeyRight}, {"Home", kKeyHome}, {"End", kKeyEnd},      {"PgUp", kKeyPgUp},
    {"PgDn", kKeyPgDn},   {"F1", kKeyF1},     {"F2", kKeyF2},        {"F3", kKeyQuit},
    {"F4", kKeyF4},       {"F5", kKeyF5},     {"F6", kKeyF6},        {"F7", kKeyF7},
    {"F8", kKeyF8},       {"F9", kKeyF9},     {"F10", kKeyF10},      {"lt", '<'},
    {"tilde", '~'},
};

// Names match exactly, case included; -1 works as "not found" because the caller rejects negative
// codes.
int named_key(std::string_view name) {
  for (const NamedKey& k : kNamedKeys)
    if (name == k.name) return k.code;
  return -1;
}

}  // namespace

bool parse_key_script(std::string_view text, std::vector<ScriptKey>* keys, std::string* error) {
  keys->clear();
  // Stays set across line ends until a key takes it, so "~~a" marks just one key.
  bool ahead = false;
  size_t i = 0;
  while (i < text.size()) {
    char ch = text[i];
    if (ch == '\n' || ch == '\r') {
      ++i;
      continue;
    }
    if (ch == '~') {
      ahead = true;
      ++i;
      continue;
    }
    int code;
    if (ch == '<') {
      size_t close = text.find('>', i + 1);
      if (close == std::string_view::npos) {
        *error = "unclosed \"<\" at offset " + std::to_string(i);
        return false;
      }
      // For "<Up>" at offset 0, close is 3, the name is the 2 characters from offset 1, and
      // parsing resumes at 4.
      std::string_view name = text.substr(i + 1, close - i - 1);
      code = named_key(name);
      if (code < 0) {
        *error = "unknown key <" + std::string(name) + ">";
        return false;
      }
      i = close + 1;
    } else {
      // The unsigned cast keeps bytes from 80h up from becoming negative codes.
      code = static_cast<unsigned char>(ch);
      ++i;
    }
    keys->push_back(ScriptKey{code, ahead});
    ahead = false;
  }
  if (ahead) {
    *error = "\"~\" with no key after it";
    return false;
  }
  return true;
}

}  // namespace zt
