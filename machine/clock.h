// Machine time in nanoseconds since power-on. The virtual clock moves only when
// the machine charges for work or jumps to its next event, so a run repeats
// exactly; the real clock follows the host's monotonic clock and sleeps instead
// of jumping. A sleep ends late by the host's wake-up latency, often longer than
// the 64 us vertical retrace: the real clock then runs that much behind the host
// from the moment it woke, so a program always finds the event it slept for.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

namespace tovek {

using Nanos = int64_t;
constexpr Nanos kNever = std::numeric_limits<Nanos>::max();
constexpr Nanos kNanosPerSecond = 1'000'000'000;

enum class ClockKind { kVirtual, kReal };

class Clock {
 public:
  explicit Clock(ClockKind kind);

  ClockKind kind() const { return kind_; }
  // Every bus call asks: the virtual clock answers without a call.
  Nanos Now() { return kind_ == ClockKind::kVirtual ? now_ : RealNow(); }
  // The cost of one bus call (virtual clock only).
  void Charge(Nanos cost) {
    if (kind_ == ClockKind::kVirtual) now_ += cost;
  }
  // Idle until t: the virtual clock jumps, the real clock sleeps.
  void WaitUntil(Nanos t);
  // A virtual clock goes on from where it is as a real one, following the
  // host's clock from now on (a run played ahead and then handed over).
  void ContinueInRealTime();
  // The other way: a real clock stops following the host and goes on as a
  // virtual one from where it is (a run paused, or played ahead to a seek).
  void ContinueVirtually();

 private:
  Nanos RealNow();

  ClockKind kind_;
  Nanos now_ = 0;
  Nanos lateBy_ = 0;  // real clock: how late the last sleep woke
  std::chrono::steady_clock::time_point start_;
};

}  // namespace tovek
