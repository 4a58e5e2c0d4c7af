#include "host/files/leftovers.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace tovek {
namespace {

// A slot is free, being filled or emptied, or holds a path or a pid.
enum SlotState : int { kFree, kBusy, kHeld };

struct PartSlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

constexpr int kPartSlots = 32;
constexpr int kHelperSlots = 8;
PartSlot parts[kPartSlots];
std::atomic<pid_t> helpers[kHelperSlots];
// The process that remembered them: a forked child must not remove its
// parent's files or kill its parent's encoder.
std::atomic<pid_t> owner{0};

}  // namespace

bool RememberPartFile(const std::string& path) {
  if (path.size() >= PATH_MAX) return false;
  owner = getpid();
  for (PartSlot& slot : parts) {
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kBusy)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state = kHeld;
    return true;
  }
  return false;
}

void ForgetPartFile(const std::string& path) {
  for (PartSlot& slot : parts) {
    int expected = kHeld;
    if (!slot.state.compare_exchange_strong(expected, kBusy)) continue;
    const bool same = path == slot.path;
    slot.state = same ? kFree : kHeld;
    if (same) return;
  }
}

void RememberHelper(pid_t pid) {
  owner = getpid();
  for (auto& slot : helpers) {
    pid_t expected = 0;
    if (slot.compare_exchange_strong(expected, pid)) return;
  }
}

void ForgetHelper(pid_t pid) {
  for (auto& slot : helpers) {
    pid_t expected = pid;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

void RemoveLeftoversNow() {
  if (owner.load() != getpid()) return;
  // The helpers first, so that nothing goes on writing into a removed file.
  // SIGKILL ends even a stopped one.
  for (auto& slot : helpers) {
    if (pid_t pid = slot.load(); pid > 0) kill(pid, SIGKILL);
  }
  for (PartSlot& slot : parts) {
    if (slot.state.load() == kHeld) unlink(slot.path);
  }
}

}  // namespace tovek
