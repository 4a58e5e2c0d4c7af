// A second host core for the program's own arithmetic. What the program
// computes in its own memory takes no machine time and makes no bus call, so a
// frame's work may be shared between two host threads, each writing memory of
// its own; the hand-over (a release store, an acquire load) orders both halves
// before whatever follows. The second thread never touches the bus or the
// machine: a job given to it may only compute.
//
// Without a second core (the process may run on one core only, the host's
// environment says TOVEK_PROGRAM_CORES=1, or the build has no threads) every
// job runs on the caller, with the same result.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace demo {

class SecondCore {
 public:
  // With enabled false every job runs on the caller.
  explicit SecondCore(bool enabled);
  ~SecondCore();
  SecondCore(const SecondCore&) = delete;
  SecondCore& operator=(const SecondCore&) = delete;

  bool Enabled() const { return enabled_; }

  // beside() on the second core while own() runs on the caller; returns once
  // both have run. A second core still asleep when own() is done has its job
  // taken back by the caller, so a job never waits for a thread to wake.
  // Jobs that come further apart than the second core spins (a window's
  // frames, 14 ms apart on the real clock) stay the caller's: waking it would
  // cost more than it could do, and an idle core stays asleep.
  template <class Beside, class Own>
  void Share(Beside&& beside, Own&& own) {
    const bool handedOver = StillSpinning() && HandOver(&Call<Beside>, &beside);
    own();
    if (handedOver)
      TakeBackOrWait();
    else
      beside();
    lastEnd_ = std::chrono::steady_clock::now();
  }

 private:
  using Job = void (*)(void* context);
  template <class F>
  static void Call(void* f) {
    (*static_cast<F*>(f))();
  }

  // Whether the second core is still watching for a job after the last one
  // (or none has come yet).
  bool StillSpinning() const;
  // False when the job stays the caller's.
  bool HandOver(Job job, void* context);
  void TakeBackOrWait();
  bool Launch();
  static void* Work(void* self);
  void Serve();

  bool enabled_;
  bool running_ = false;
  // The process the thread was started in: a forked child has none.
  int owner_ = 0;
  pthread_t thread_{};
  Job job_ = nullptr;
  void* context_ = nullptr;
  uint32_t firstSeen_ = 0;
  // When the last job was done; the epoch before the first.
  std::chrono::steady_clock::time_point lastEnd_{};
  // Tickets: posted_ counts the jobs handed over (and the call to stop),
  // taken_ the last one claimed by either side, done_ the last one the second
  // core finished.
  std::atomic<uint32_t> posted_{0};
  std::atomic<uint32_t> taken_{0};
  std::atomic<uint32_t> done_{0};
  std::atomic<bool> stopping_{false};
};

// Whether this process may use a second host core for the program.
bool HostOffersSecondCore();

// The program's own second core: one for each loaded copy of the program,
// started at its first job, ended when the copy is unloaded or the process
// ends.
SecondCore& ProgramSecondCore();

}  // namespace demo
