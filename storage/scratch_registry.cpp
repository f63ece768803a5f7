#include "storage/scratch_registry.hpp"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace rec {
namespace {

struct Slot {
  char path[PATH_MAX];
  volatile sig_atomic_t live;
};

// A process holds one or two scratch files at a time; the rest is room.
constexpr int kSlots = 16;
Slot g_slots[kSlots];

void on_stop(int sig) {
  remove_held_scratch_files();
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // blocked until this handler returns, then the default action
}

void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

}  // namespace

int hold_scratch_name(const std::string& path) {
  install_handlers();
  std::string full = path;
  // Absolute, so that a change of directory later cannot aim the removal
  // at another file.
  if (!path.starts_with('/')) {
    char here[PATH_MAX];
    if (!::getcwd(here, sizeof here)) return -1;
    full = std::string(here) + "/" + path;
  }
  if (full.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].live) continue;
    std::memcpy(g_slots[i].path, full.c_str(), full.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the name is whole before the handler may use it
    g_slots[i].live = 1;
    return i;
  }
  return -1;
}

void release_scratch_name(int slot) {
  if (slot >= 0 && slot < kSlots) g_slots[slot].live = 0;
}

void remove_held_scratch_files() {
  const int saved = errno;
  for (Slot& s : g_slots)
    if (s.live) ::unlink(s.path);
  errno = saved;
}

}  // namespace rec
