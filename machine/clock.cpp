#include "machine/clock.h"

#include "machine/host_sleep.h"

namespace tovek {

Clock::Clock(ClockKind kind) : kind_(kind), start_(std::chrono::steady_clock::now()) {}

Nanos Clock::HostNow() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              start_)
      .count();
}

void Clock::ContinueInRealTime() {
  if (kind_ == ClockKind::kReal) return;
  kind_ = ClockKind::kReal;
  lag_ = 0;
  start_ = std::chrono::steady_clock::now() - std::chrono::nanoseconds(now_);
}

void Clock::ContinueVirtually() {
  if (kind_ == ClockKind::kVirtual) return;
  now_ = Now();
  kind_ = ClockKind::kVirtual;
}

void Clock::SleepUntilHost(Nanos t) {
  const Nanos host = HostNow();
  if (t > host) {
    SleepFor(t - host);
    ++sleeps_;
  }
  // A host that cannot sleep (a browser without shared memory) leaves the
  // machine ahead: the next catch-up tries again.
  lag_ = HostNow() - t;
  now_ = t;
}

void Clock::WaitUntil(Nanos t) {
  if (t == kNever) return;
  if (kind_ == ClockKind::kVirtual) {
    if (t > now_) now_ = t;
    return;
  }
  if (t <= Now()) return;
  // Aimed at the host's time t: the lag of the sleep before is made up here.
  SleepUntilHost(t);
}

void Clock::RunAheadTo(Nanos t, Nanos mostLead) {
  if (t == kNever || kind_ == ClockKind::kVirtual) {
    WaitUntil(t);
    return;
  }
  if (t <= Now()) return;
  const Nanos host = HostNow();
  if (t - host >= mostLead) {
    SleepUntilHost(t);
    return;
  }
  lag_ = host - t;
  now_ = t;
}

void Clock::CatchUp() {
  if (kind_ == ClockKind::kReal && lag_ < 0) SleepUntilHost(Now());
}

}  // namespace tovek
