/*
 * Feeds the console from a prepared list of keys and writes the screen as text instead of drawing
 * it. Drawing calls do nothing, because each dump reads the cell buffer through screen_row_text.
 * The backend made last registers itself in g_active, which is how script_keys_left finds it.
 */
#include "console/script_backend.h"

#include <cstdio>

#include "console/console.h"

namespace zt {

namespace {

class ScriptBackend;
// Not an owner: the unique_ptr from make_script_backend holds the object.
ScriptBackend* g_active = nullptr;

class ScriptBackend final : public ConsoleBackend {
 public:
  ScriptBackend(std::vector<ScriptKey> keys, std::string screen_path)
      : keys_(std::move(keys)), screen_path_(std::move(screen_path)) {
    g_active = this;
  }
  ~ScriptBackend() override {
    // An older backend destroyed after a newer one was made must not unregister the newer one.
    if (g_active == this) g_active = nullptr;
  }

  void draw(const Cell*, int, int, bool) override {}

  int read_key() override {
    // Dumped before the key is taken, so the file shows what stood on the screen during the wait,
    // even when the script has run out.
    dump_screen();
    if (next_ >= keys_.size()) {
      std::fputs("key script exhausted\n", stderr);
      program_exit(3);
    }
    return keys_[next_++].code;
  }

  // A key not marked typed_ahead stays invisible here until a read waits for it.
  bool key_waiting() override { return next_ < keys_.size() && keys_[next_].typed_ahead; }
  // A read that waits always finds the next key (or the end of the script).
  bool wait_for_key(int) override { return true; }
  void bell() override {}
  bool has_colors() override { return true; }
  void suspend() override {}
  void resume() override {}
  void end() override { dump_screen(); }

  int keys_left() const { return static_cast<int>(keys_.size() - next_); }

 private:
  // 25 lines of the screen in UTF-8, trailing blanks removed, then a line
  // holding one form feed.
  void dump_screen() {
    if (screen_path_.empty()) return;
    std::string out;
    for (int r = 0; r < kScreenRows; ++r) {
      out += screen_row_text(r);
      out += '\n';
    }
    out += "\f\n";
    // Appends and closes each time, so earlier dumps are kept; if the file cannot be opened, the
    // dump is dropped silently.
    if (FILE* f = std::fopen(screen_path_.c_str(), "ab")) {
      std::fwrite(out.data(), 1, out.size(), f);
      std::fclose(f);
    }
  }

  std::vector<ScriptKey> keys_;
  size_t next_ = 0;
  std::string screen_path_;
};

}  // namespace

std::unique_ptr<ConsoleBackend> make_script_backend(std::vector<ScriptKey> keys,
                                                    std::string screen_path) {
  return std::make_unique<ScriptBackend>(std::move(keys), std::move(screen_path));
}

int script_keys_left() { return g_active ? g_active->keys_left() : 0; }

}  // namespace zt
