// The package's key codes, as the keyboard routines hand them to the
// programs and as every console backend delivers them.
#pragma once

namespace zt {

// Key codes: a character key gives its character, other keys 700h plus the
// keyboard scan code.
enum KeyCode : int {
  kKeyBackspace = 0x08,
  kKeyTab = 0x09,
  kKeyEnter = 0x0D,
  kKeyEsc = 0x1B,
  kKeyF5Delivered = 0x7F,
  kKeyAfterHelp = 0x71B,  // what the caller sees after the help program
  kKeyF1 = 0x73B,
  kKeyF2 = 0x73C,
  kKeyQuit = 0x73D,  // F3
  kKeyF4 = 0x73E,
  kKeyF5 = 0x73F,
  kKeyF6 = 0x740,
  kKeyF7 = 0x741,
  kKeyF8 = 0x742,
  kKeyF9 = 0x743,
  kKeyF10 = 0x744,
  kKeyHome = 0x747,
  kKeyUp = 0x748,
  kKeyPgUp = 0x749,
  kKeyLeft = 0x74B,
  kKeyRight = 0x74D,
  kKeyEnd = 0x74F,
  kKeyDown = 0x750,
  kKeyPgDn = 0x751,
  kKeyDel = 0x753,
};

}  // namespace zt
