#include "machine/pit.h"

#include <algorithm>
#include <cstdio>

#include "machine/faults.h"
#include "machine/machine.h"
#include "machine/pic.h"

namespace tovek {

namespace {

constexpr int kTimerIrq = 0;

[[noreturn]] void Unsupported(const char* what, int value) {
  char text[64];
  std::snprintf(text, sizeof text, "timer: %s %d not supported", what, value);
  throw MachineFault(text);
}

}  // namespace

Pit::Pit(Machine& machine) : machine_(machine) {
  // The power-on BIOS leaves channel 0 in mode 3 with the count 0 (65536),
  // running from power-on.
  machine_.io().Claim(
      kChannel0Port, [this] { return ReadCount(); }, [this](uint8_t v) { WriteCount(v); });
  machine_.io().Claim(kCommandPort, nullptr, [this](uint8_t v) { Command(v); });
  machine_.AddDevice(this);
}

int64_t Pit::ClocksAt(Nanos t) {
  return t / kNanosPerSecond * kInputHz + t % kNanosPerSecond * kInputHz / kNanosPerSecond;
}

Nanos Pit::TimeOfClock(int64_t clock) {
  return clock / kInputHz * kNanosPerSecond +
         (clock % kInputHz * kNanosPerSecond + kInputHz - 1) / kInputHz;
}

void Pit::Command(uint8_t value) {
  // Channels 1 and 2 (refresh and speaker) and the read-back command are not
  // modelled; nothing here depends on them.
  if (value >> 6 != 0) return;
  int access = (value >> 4) & 3;
  if (access == kLatch) {
    // A second latch before the first has been read keeps the first.
    if (!latched_) {
      // Latching is the look at the counter: a program that waits on it idles
      // here, before the count is taken, so that what it reads is the time
      // after the idle, not before it.
      machine_.Poll(false, kCounterReadPatience);
      int64_t clock = ClocksAt(machine_.Now());
      ApplyPendingCount(clock);
      latch_ = CountAt(clock);
      latched_ = true;
      readHighNext_ = false;
    }
    return;
  }
  int mode = (value >> 1) & 7;
  if (mode >= 6) mode -= 4;  // 6 and 7 are 2 and 3 again
  if (mode != 2 && mode != 3) Unsupported("mode", mode);
  if (value & 1) Unsupported("BCD counting in mode", mode);
  // A control word stops the channel until its new count has been written.
  int64_t clock = ClocksAt(machine_.Now());
  ApplyPendingCount(clock);
  CountPeriods(clock);
  running_ = false;
  pendingCount_ = false;
  mode_ = mode;
  access_ = Access(access);
  writeHighNext_ = false;
  readHighNext_ = false;
  latched_ = false;
  machine_.Reschedule();
}

void Pit::WriteCount(uint8_t value) {
  switch (access_) {
    case kLowByte:
      LoadCount(value);
      break;
    case kHighByte:
      LoadCount(int64_t(value) << 8);
      break;
    default:
      if (!writeHighNext_) {
        lowByte_ = value;
        writeHighNext_ = true;
        return;
      }
      writeHighNext_ = false;
      LoadCount(lowByte_ | int64_t(value) << 8);
      break;
  }
}

void Pit::LoadCount(int64_t count) {
  int64_t divisor = count == 0 ? 65536 : count;
  if (divisor == 1) Unsupported("count 1 in mode", mode_);
  int64_t clock = ClocksAt(machine_.Now());
  if (running_) {
    // Counting goes on; the new count is loaded when the current period ends.
    ApplyPendingCount(clock);
    CountPeriods(clock);
    pendingCount_ = true;
    pendingDivisor_ = divisor;
    pendingAt_ = NextPeriodEnd(clock);
  } else {
    divisor_ = divisor;
    start_ = clock;
    periodsCounted_ = 0;
    running_ = true;
  }
  machine_.trace().Write(machine_.Now(), "pit", {{"mode", int64_t(mode_)}, {"divisor", divisor}});
  machine_.Reschedule();
}

uint8_t Pit::ReadCount() {
  // A read of the running count is a look at the counter; a latched one was
  // looked at when it was latched.
  if (!latched_) machine_.Poll(false, kCounterReadPatience);
  int64_t clock = ClocksAt(machine_.Now());
  ApplyPendingCount(clock);
  uint16_t count = latched_ ? latch_ : CountAt(clock);
  uint8_t byte;
  switch (access_) {
    case kLowByte:
      byte = uint8_t(count);
      latched_ = false;
      break;
    case kHighByte:
      byte = uint8_t(count >> 8);
      latched_ = false;
      break;
    default:
      byte = readHighNext_ ? uint8_t(count >> 8) : uint8_t(count);
      if (readHighNext_) latched_ = false;
      readHighNext_ = !readHighNext_;
      break;
  }
  return byte;
}

void Pit::ApplyPendingCount(int64_t clock) {
  if (!pendingCount_ || clock < pendingAt_) return;
  CountPeriods(pendingAt_);
  start_ = pendingAt_;
  divisor_ = pendingDivisor_;
  periodsCounted_ = 0;
  pendingCount_ = false;
}

void Pit::CountPeriods(int64_t clock) {
  if (!running_ || clock < start_) return;
  int64_t periods = (clock - start_) / divisor_;
  if (periods > periodsCounted_) {
    owedTicks_ += periods - periodsCounted_;
    periodsCounted_ = periods;
  }
}

int64_t Pit::NextPeriodEnd(int64_t clock) const {
  return start_ + ((clock - start_) / divisor_ + 1) * divisor_;
}

uint16_t Pit::CountAt(int64_t clock) const {
  if (!running_) return uint16_t(divisor_);
  int64_t elapsed = clock - start_;
  int64_t count;
  if (mode_ == 2) {
    count = divisor_ - elapsed % divisor_;
  } else if (divisor_ % 2 == 0) {
    // Mode 3 counts down by 2 each input clock and turns the output over at
    // each half period.
    count = divisor_ - 2 * (elapsed % (divisor_ / 2));
  } else {
    // An odd count keeps the output high for one clock more than low; each
    // half counts down by 2 to 2.
    int64_t inPeriod = elapsed % divisor_;
    int64_t highClocks = (divisor_ + 1) / 2;
    count = inPeriod < highClocks ? divisor_ + 1 - 2 * inPeriod
                                  : divisor_ - 1 - 2 * (inPeriod - highClocks);
  }
  return uint16_t(count);
}

void Pit::AdvanceTo(Nanos now) {
  int64_t clock = ClocksAt(now);
  ApplyPendingCount(clock);
  CountPeriods(clock);
  // One IRQ0 at a time: the next owed tick waits until the controller has had
  // the last one acknowledged, so ticks are neither merged nor lost.
  Pic& pic = machine_.pic();
  if (owedTicks_ > 0 && !pic.Requested(kTimerIrq) && !pic.InService(kTimerIrq)) {
    pic.Raise(kTimerIrq);
    --owedTicks_;
  }
}

Nanos Pit::NextEvent(Nanos now) const {
  if (!running_) return kNever;
  int64_t next = NextPeriodEnd(ClocksAt(now));
  if (pendingCount_) next = std::min(next, pendingAt_);
  return TimeOfClock(next);
}

}  // namespace tovek
