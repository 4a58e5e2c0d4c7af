// The 8253/8254 programmable interval timer, channel 0, which drives IRQ0:
// modes 2 (rate generator) and 3 (square wave), the access modes and the count
// latch of port 43h, and the count on port 40h.
#pragma once

#include <cstdint>

#include "machine/device.h"

namespace tovek {

class Machine;

class Pit final : public Device {
 public:
  static constexpr int64_t kInputHz = 1193182;
  static constexpr uint16_t kChannel0Port = 0x40;
  static constexpr uint16_t kCommandPort = 0x43;
  // How long a run of counter reads lasts before the machine takes it for a
  // wait and idles: four times the 100-reading calibration of a program's
  // millisecond wait (50 us of bus time), a fifth of a millisecond.
  static constexpr Nanos kCounterReadPatience = 200'000;

  explicit Pit(Machine& machine);

  // Input clocks that have begun by time t, and the time at which clock c
  // begins: exact integer arithmetic, so that a long run does not drift.
  static int64_t ClocksAt(Nanos t);
  static Nanos TimeOfClock(int64_t clock);

  int mode() const { return mode_; }
  // 1-65536.
  int64_t divisor() const { return divisor_; }

  void AdvanceTo(Nanos now) override;
  Nanos NextEvent(Nanos now) const override;

 private:
  enum Access { kLatch = 0, kLowByte = 1, kHighByte = 2, kLowThenHigh = 3 };

  void Command(uint8_t value);
  void WriteCount(uint8_t value);
  uint8_t ReadCount();
  void LoadCount(int64_t divisor);
  void ApplyPendingCount(int64_t clock);
  void CountPeriods(int64_t clock);
  uint16_t CountAt(int64_t clock) const;
  int64_t NextPeriodEnd(int64_t clock) const;

  Machine& machine_;
  int mode_ = 3;
  Access access_ = kLowThenHigh;
  int64_t divisor_ = 65536;
  bool running_ = true;
  int64_t start_ = 0;           // input clock at which the current period run began
  int64_t periodsCounted_ = 0;  // periods of this run already turned into ticks
  int64_t owedTicks_ = 0;       // periods ended whose IRQ0 is still to be raised
  bool pendingCount_ = false;   // a count written while running waits for the period end
  int64_t pendingDivisor_ = 0;
  int64_t pendingAt_ = 0;
  bool writeHighNext_ = false;
  uint8_t lowByte_ = 0;
  bool readHighNext_ = false;
  bool latched_ = false;
  uint16_t latch_ = 0;
};

}  // namespace tovek
