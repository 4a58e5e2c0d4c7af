// Machine time in nanoseconds since power-on. The virtual clock moves only when
// the machine charges for work or jumps to its next event, so a run repeats
// exactly; the real clock follows the host's monotonic clock and sleeps instead
// of jumping. A sleep ends late by the host's wake-up latency, often longer than
// the 64 us vertical retrace: the real clock then runs that much behind the host
// from the moment it woke, so a program always finds the event it slept for.
//
// The host sees the machine only at some instants (a refresh handed to the
// screen, the music position read off the speakers). Between them the real
// clock may also run ahead of the host: it jumps to an event no one outside the
// machine sees, and the lead is slept away at the next instant that faces the
// host. A wait for a refresh then costs the host one wake-up, not one for each
// edge of the status register and each timer tick before it.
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
  // Every bus call asks: the virtual clock answers without a call. Never goes
  // back, whether the real clock lags or leads the host.
  Nanos Now() { return kind_ == ClockKind::kVirtual ? now_ : RealNow(); }
  // The cost of one bus call (virtual clock only).
  void Charge(Nanos cost) {
    if (kind_ == ClockKind::kVirtual) now_ += cost;
  }
  // Idle until t: the virtual clock jumps, the real clock sleeps until the
  // host's time reaches t (making up any lag or lead it had).
  void WaitUntil(Nanos t);
  // Idle until t when nothing the host sees happens before then: the real
  // clock jumps to t without sleeping and leads the host from then on, as long
  // as the lead stays under `mostLead`; a longer one is slept as WaitUntil
  // does. The virtual clock jumps as for WaitUntil.
  void RunAheadTo(Nanos t, Nanos mostLead);
  // Before an instant the host sees: a real clock that leads sleeps until the
  // host's time reaches the machine's. Whatever it did ahead, the host then
  // sees no earlier than at its own time.
  void CatchUp();
  // A virtual clock goes on from where it is as a real one, following the
  // host's clock from now on (a run played ahead and then handed over).
  void ContinueInRealTime();
  // The other way: a real clock stops following the host and goes on as a
  // virtual one from where it is (a run paused, or played ahead to a seek).
  void ContinueVirtually();

  // The host's time on the real clock's scale: what Now() would say without
  // lag or lead.
  Nanos HostNow() const;
  // How often the real clock has put the host's thread to sleep.
  uint64_t sleeps() const { return sleeps_; }

 private:
  Nanos RealNow() {
    now_ = HostNow() - lag_;
    return now_;
  }
  // Sleeps until the host's time reaches t, the machine's time then being t.
  void SleepUntilHost(Nanos t);

  ClockKind kind_;
  Nanos now_ = 0;
  // Real clock: the host's time less the machine's. Positive after a sleep
  // that woke late, negative while the machine runs ahead.
  Nanos lag_ = 0;
  uint64_t sleeps_ = 0;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace tovek
