#include "machine/clock.h"

#include "machine/host_sleep.h"

namespace tovek {

Clock::Clock(ClockKind kind) : kind_(kind), start_(std::chrono::steady_clock::now()) {}

Nanos Clock::RealNow() {
  now_ = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              start_)
             .count() -
         lateBy_;
  return now_;
}

void Clock::ContinueInRealTime() {
  if (kind_ == ClockKind::kReal) return;
  kind_ = ClockKind::kReal;
  lateBy_ = 0;
  start_ = std::chrono::steady_clock::now() - std::chrono::nanoseconds(now_);
}

void Clock::ContinueVirtually() {
  if (kind_ == ClockKind::kVirtual) return;
  now_ = Now();
  kind_ = ClockKind::kVirtual;
}

void Clock::WaitUntil(Nanos t) {
  if (t == kNever) return;
  if (kind_ == ClockKind::kVirtual) {
    if (t > now_) now_ = t;
    return;
  }
  Nanos now = Now();
  if (t <= now) return;
  // Aimed at the host's time t: the lag of the sleep before is made up here.
  lateBy_ = 0;
  now = Now();
  if (t > now) SleepFor(t - now);
  lateBy_ = Now() - t;
  now_ = t;
}

}  // namespace tovek
