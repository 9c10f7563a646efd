// In-process console for tests of the data and printing layers: keys come
// from a key script, and every screen shown while waiting for a key is
// kept, so that a test can see messages that are cleared again afterwards.
#pragma once

#include <string>
#include <vector>

namespace zt::test {

class ScreenLog {
 public:
  // Starts the script console with these keys (key script syntax) and the
  // clock standing at `clock`.  Files live in a fresh temporary directory.
  explicit ScreenLog(const std::string& keys, const char* clock = "1996-07-15 10:00");
  ~ScreenLog();
  ScreenLog(const ScreenLog&) = delete;
  ScreenLog& operator=(const ScreenLog&) = delete;

  // The screens written so far, each 25 lines joined by "\n".
  std::vector<std::string> screens() const;
  // True when some screen so far holds the text.
  bool saw(const std::string& text) const;
  // How many screens so far hold the text.
  int count(const std::string& text) const;
  // Everything written so far, for failure messages.
  std::string dump() const;

 private:
  std::string dir_;
};

}  // namespace zt::test
