#include "platform/run_end/temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zt {

namespace {

// A run writes a few documents at a time: its CSV file and one per port.
constexpr int kSlots = 16;
constexpr size_t kPathCapacity = 4096;

// The table is read by a signal handler: fixed storage, and a slot's path
// is complete before the slot is marked in use.
struct Slot {
  volatile sig_atomic_t used = 0;
  char path[kPathCapacity];
};

Slot g_slots[kSlots];
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[3];

// Removes the temporaries, then lets the signal end the process as it
// would have: through the handler that was there before (the terminal's,
// which restores the screen) or the default action.
void on_signal(int sig) {
  remove_temporary_files();
  for (int i = 0; i < 3; ++i) {
    if (kSignals[i] != sig) continue;
    const struct sigaction& before = g_previous[i];
    if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN &&
        before.sa_handler != on_signal) {
      before.sa_handler(sig);
    }
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void install_clean_up() {
  std::atexit(remove_temporary_files);
  for (int i = 0; i < 3; ++i) {
    struct sigaction current;
    if (sigaction(kSignals[i], nullptr, &current) != 0) continue;
    // A signal the run was told to ignore (nohup) stays ignored.
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction sa{};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals) sigaddset(&sa.sa_mask, s);
    sigaction(kSignals[i], &sa, &g_previous[i]);
  }
}

}  // namespace

int remember_temporary_file(const std::string& path) {
  static std::once_flag installed;
  std::call_once(installed, install_clean_up);
  if (path.size() >= kPathCapacity) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].used) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].used = 1;
    return i;
  }
  return -1;
}

void forget_temporary_file(int slot) {
  if (slot >= 0 && slot < kSlots) g_slots[slot].used = 0;
}

void remove_temporary_files() {
  for (Slot& s : g_slots) {
    if (!s.used) continue;
    unlink(s.path);
    s.used = 0;
  }
}

}  // namespace zt
