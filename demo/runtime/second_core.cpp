#include "demo/runtime/second_core.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace demo {

#ifdef __EMSCRIPTEN__

// The web build has no threads: every job is the caller's.
SecondCore::SecondCore(bool) : enabled_(false) {}
SecondCore::~SecondCore() = default;
bool SecondCore::StillSpinning() const {
  return false;
}
bool SecondCore::HandOver(Job, void*) {
  return false;
}
void SecondCore::TakeBackOrWait() {}
bool HostOffersSecondCore() {
  return false;
}

#else

namespace {

// Waking a sleeping thread costs about 60 us on a virtual host, half a
// landscape frame; the next frame's job follows 20-40 us after the last one
// ends. Each side spins this long before it sleeps, so a run of frames never
// waits for a wake, and an idle program leaves the core alone.
constexpr auto kSpin = std::chrono::microseconds(300);

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Spins until word differs from seen or the time is up, then sleeps until it
// does; returns the new value.
uint32_t AwaitChange(const std::atomic<uint32_t>& word, uint32_t seen) {
  const auto deadline = std::chrono::steady_clock::now() + kSpin;
  for (unsigned turn = 1;; ++turn) {
    const uint32_t now = word.load(std::memory_order_acquire);
    if (now != seen) return now;
    Relax();
    if (turn % 64 == 0 && std::chrono::steady_clock::now() >= deadline) break;
  }
  for (;;) {
    word.wait(seen, std::memory_order_acquire);
    const uint32_t now = word.load(std::memory_order_acquire);
    if (now != seen) return now;
  }
}

// Claims ticket for whichever side comes first; a side that saw an older
// ticket late claims nothing.
bool Claim(std::atomic<uint32_t>& taken, uint32_t ticket) {
  uint32_t last = taken.load(std::memory_order_relaxed);
  while (int32_t(ticket - last) > 0)
    if (taken.compare_exchange_weak(last, ticket, std::memory_order_acq_rel)) return true;
  return false;
}

}  // namespace

SecondCore::SecondCore(bool enabled) : enabled_(enabled) {}

bool SecondCore::StillSpinning() const {
  return lastEnd_ == std::chrono::steady_clock::time_point{} ||
         std::chrono::steady_clock::now() - lastEnd_ < kSpin;
}

SecondCore::~SecondCore() {
  if (!running_ || owner_ != getpid()) return;
  stopping_.store(true, std::memory_order_relaxed);
  posted_.fetch_add(1, std::memory_order_release);
  posted_.notify_one();
  pthread_join(thread_, nullptr);
}

bool SecondCore::HandOver(Job job, void* context) {
  if (!enabled_) return false;
  // In a forked child the thread is not there: a fresh one is started.
  if (running_ && owner_ != getpid()) {
    running_ = false;
    posted_.store(0, std::memory_order_relaxed);
    taken_.store(0, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    stopping_.store(false, std::memory_order_relaxed);
  }
  if (!running_ && !Launch()) {
    enabled_ = false;
    return false;
  }
  job_ = job;
  context_ = context;
  posted_.store(posted_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  posted_.notify_one();
  return true;
}

void SecondCore::TakeBackOrWait() {
  const uint32_t ticket = posted_.load(std::memory_order_relaxed);
  if (Claim(taken_, ticket)) {
    job_(context_);
    return;
  }
  for (uint32_t done = done_.load(std::memory_order_acquire); done != ticket;)
    done = AwaitChange(done_, done);
}

bool SecondCore::Launch() {
  // The host's signals stay with its own threads.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  firstSeen_ = posted_.load(std::memory_order_relaxed);
  const bool started = pthread_create(&thread_, nullptr, &SecondCore::Work, this) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!started) return false;
  running_ = true;
  owner_ = getpid();
  return true;
}

void* SecondCore::Work(void* self) {
  static_cast<SecondCore*>(self)->Serve();
  return nullptr;
}

void SecondCore::Serve() {
  uint32_t seen = firstSeen_;
  for (;;) {
    seen = AwaitChange(posted_, seen);
    if (stopping_.load(std::memory_order_relaxed)) return;
    if (!Claim(taken_, seen)) continue;
    job_(context_);
    done_.store(seen, std::memory_order_release);
    done_.notify_one();
  }
}

bool HostOffersSecondCore() {
  const char* cores = std::getenv("TOVEK_PROGRAM_CORES");
  if (cores && std::strcmp(cores, "1") == 0) return false;
  cpu_set_t usable;
  if (sched_getaffinity(0, sizeof usable, &usable) != 0) return false;
  return CPU_COUNT(&usable) > 1;
}

#endif

SecondCore& ProgramSecondCore() {
  static SecondCore core(HostOffersSecondCore());
  return core;
}

}  // namespace demo
