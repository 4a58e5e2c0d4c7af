/*
 * Waits by following the PIT count past a target, wrap by wrap, with the units per millisecond
 * that CalibrateMilliseconds chose.
 */
#include "demo/runtime/milliseconds.h"

#include "demo/runtime/kept_fresh.h"
#include "doslib/program.h"

namespace demo {

namespace {

constexpr uint16_t kPitChannel0 = 0x40;
constexpr uint16_t kPitCommand = 0x43;
constexpr uint8_t kLatchChannel0 = 0x00;
constexpr uint32_t kUnitsSquareWave = 2386;
constexpr uint32_t kUnitsRateGenerator = 1193;
constexpr uint32_t kWrap = 0x10000;

uint32_t units = kUnitsSquareWave;

KeptFresh freshUnits(units);

}  // namespace

uint16_t ReadTimerCounter() {
  dos::Bus& bus = dos::bus();
  bool interruptsOn = dos::regs().flags & tovek::flag::kInterrupt;
  // No handler may read channel 0 between the latch and the two byte reads, or low and high would
  // not belong together.
  bus.Cli();
  bus.Out(kPitCommand, kLatchChannel0);
  uint8_t low = bus.In(kPitChannel0);
  uint8_t high = bus.In(kPitChannel0);
  if (interruptsOn) bus.Sti();
  return uint16_t(~(low | high << 8));
}

void CalibrateMilliseconds() {
  units = kUnitsSquareWave;
  for (int i = 0; i < 100; ++i) {
    // In mode 3 the count stays even, so its complement is odd; one even reading settles it.
    if ((ReadTimerCounter() & 1) == 0) {
      units = kUnitsRateGenerator;
      return;
    }
  }
}

uint32_t MillisecondUnits() {
  return units;
}

void WaitMilliseconds(uint16_t milliseconds) {
  uint16_t previous = ReadTimerCounter();
  // With 2386 units, previous 60000 and 10 ms, target is 83860; the first wrap takes off 65536 and
  // leaves 18324 to reach.
  uint32_t target = previous + milliseconds * units;
  for (;;) {
    uint16_t now = ReadTimerCounter();
    if (now < previous) {
      // Each wrap counts as 65536 units, however short the timer's period.
      if (target < kWrap) return;
      target -= kWrap;
    }
    if (target < kWrap && now >= target) return;
    previous = now;
  }
}

}  // namespace demo
