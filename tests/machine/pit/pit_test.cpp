#include <gtest/gtest.h>

#include <vector>

#include "machine/faults.h"
#include "machine/machine.h"

namespace tovek {
namespace {

constexpr uint16_t kCounter = 0x40, kCommand = 0x43;
constexpr uint32_t kBiosTicks = 0x46C;

// Input clocks of 1193182 Hz that have begun by time t.
int64_t InputClocks(Nanos t) {
  return int64_t(__int128(t) * 1193182 / 1'000'000'000);
}

class PitTest : public ::testing::Test {
 protected:
  PitTest() {
    cpu.regs().ss = 0x9000;
    cpu.regs().sp = 0xFFFE;
  }
  // Channel 0, low then high byte, in the given mode.
  void Program(int mode, uint16_t divisor) {
    cpu.Out(kCommand, uint8_t(0x30 | mode << 1));
    cpu.Out(kCounter, uint8_t(divisor));
    cpu.Out(kCounter, uint8_t(divisor >> 8));
  }
  // Latches the count; returns it with the time of the latch.
  std::pair<uint16_t, Nanos> Latch() {
    cpu.Out(kCommand, 0x00);
    Nanos at = machine.Now();
    uint8_t low = cpu.In(kCounter);
    uint8_t high = cpu.In(kCounter);
    return {uint16_t(low | high << 8), at};
  }
  // A program that waits, reading the status port, until time t.
  void WaitUntil(Nanos t) {
    while (machine.Now() < t) cpu.In(0x3DA);
  }
  uint32_t BiosTicks() { return machine.memory().Dword(kBiosTicks); }

  Machine machine{MachineConfig{}};
  Cpu& cpu = machine.cpu();
};

TEST_F(PitTest, TicksPerSecondOverALongRunAreExact) {
  struct Case {
    int divisor;  // -1: as the BIOS left it at power-on
    int seconds;
    uint32_t ticks;
  };
  const Case cases[] = {
      {19886, 1000, 60001},  // 60.001 Hz: 1193182 / 19886
      {0, 100, 1820},        // 65536: the BIOS's 18.2065 Hz
      {-1, 100, 1820},
  };
  for (const Case& c : cases) {
    Machine m{MachineConfig{}};
    Cpu& mc = m.cpu();
    mc.regs().ss = 0x9000;
    mc.regs().sp = 0xFFFE;
    if (c.divisor >= 0) {
      mc.Out(kCommand, 0x36);
      mc.Out(kCounter, uint8_t(c.divisor));
      mc.Out(kCounter, uint8_t(c.divisor >> 8));
    }
    mc.Sti();
    Nanos start = m.Now();
    uint32_t before = m.memory().Dword(kBiosTicks);
    while (m.Now() - start < c.seconds * kNanosPerSecond) mc.In(0x3DA);
    EXPECT_EQ(m.memory().Dword(kBiosTicks) - before, c.ticks) << "divisor " << c.divisor;
  }
}

TEST_F(PitTest, LatchedCountFallsByTwoPerInputClockInModeThreeAndByOneInModeTwo) {
  struct Case {
    int mode;
    int64_t step;
  };
  for (const Case& c : {Case{3, 2}, Case{2, 1}}) {
    Program(c.mode, 19886);
    Nanos loaded = machine.Now();
    // The latches come a few clocks apart, and now and then the machine idles
    // for up to a millisecond between them: the count wraps every period.
    int64_t periodClocks = 19886 / c.step;
    for (int i = 0; i < 40; ++i) {
      auto [count, at] = Latch();
      int64_t elapsed = InputClocks(at) - InputClocks(loaded);
      EXPECT_EQ(count, 19886 - c.step * (elapsed % periodClocks))
          << "mode " << c.mode << " latch " << i;
      if (c.mode == 3) {
        EXPECT_EQ(count % 2, 0);
      }
    }
  }
}

TEST_F(PitTest, ModeThreeCountRunsThroughBothHalvesOfThePeriod) {
  Program(3, 100);
  Nanos loaded = machine.Now();
  // Far into the run: the count repeats every 50 clocks, from 100 down to 2.
  WaitUntil(loaded + 7'000'000);
  for (int i = 0; i < 50; ++i) {
    auto [count, at] = Latch();
    int64_t elapsed = InputClocks(at) - InputClocks(loaded);
    EXPECT_EQ(count, 100 - 2 * (elapsed % 50));
  }
}

TEST_F(PitTest, LatchHoldsTheCountUntilItIsRead) {
  Program(3, 0);  // 65536
  Nanos loaded = machine.Now();
  cpu.Out(kCommand, 0x00);
  Nanos at = machine.Now();
  for (int k = 0; k < 1000; ++k) cpu.In(0x61);  // 100 us pass
  cpu.Out(kCommand, 0x00);                      // a second latch before the read changes nothing
  uint16_t held = uint16_t(cpu.In(kCounter) | cpu.In(kCounter) << 8);
  int64_t elapsed = InputClocks(at) - InputClocks(loaded);
  EXPECT_EQ(held, uint16_t(65536 - 2 * elapsed));
  // Once read, the counter shows the running count again.
  auto [live, liveAt] = Latch();
  EXPECT_EQ(live, uint16_t(65536 - 2 * (InputClocks(liveAt) - InputClocks(loaded))));
  EXPECT_NE(live, held);
}

TEST_F(PitTest, ReadingTheCounterIdlesInStepsOfAtMostAMillisecond) {
  Nanos last = machine.Now();
  Nanos longest = 0;
  while (machine.Now() < 100'000'000) {
    Latch();
    longest = std::max(longest, machine.Now() - last);
    last = machine.Now();
  }
  EXPECT_GT(longest, 500'000) << "a counter loop is a wait: the machine idles";
  EXPECT_LE(longest, 1'001'000);
}

TEST_F(PitTest, AShortRunOfCounterReadsCostsBusTimeOnlyALongOneIdles) {
  // One latch and two reads are three bus calls; the machine takes a run of
  // reads for a wait once it has lasted 0.2 ms.
  struct Case {
    int readings;
    Nanos most, least;  // machine time the run takes
  } cases[] = {
      {1, 3 * Machine::kBusCallCost, 3 * Machine::kBusCallCost},
      {100, 300 * Machine::kBusCallCost, 300 * Machine::kBusCallCost},  // a calibration
      {600, 1800 * Machine::kBusCallCost, 1800 * Machine::kBusCallCost},
      {2000, 1'000'000'000, 10'000'000},  // waiting: idled in steps of up to 1 ms
  };
  for (const Case& c : cases) {
    cpu.In(0x61);
    machine.Activity();  // other work before the run
    Nanos start = machine.Now();
    for (int i = 0; i < c.readings; ++i) Latch();
    EXPECT_LE(machine.Now() - start, c.most) << c.readings;
    EXPECT_GE(machine.Now() - start, c.least) << c.readings;
  }
}

TEST_F(PitTest, TicksOwedWhileInterruptsAreOffArriveOneAfterEachAcknowledge) {
  Program(3, 19886);
  Nanos start = machine.Now();
  cpu.Cli();
  WaitUntil(start + 500'000'000);  // busy with interrupts off for half a second
  EXPECT_EQ(BiosTicks(), 0u);
  cpu.Sti();
  for (int i = 0; i < 100; ++i) cpu.In(0x61);
  // Every period that ended is counted once: none lost, none doubled.
  int64_t periods = (InputClocks(machine.Now()) - InputClocks(start)) / 19886;
  EXPECT_EQ(BiosTicks(), uint32_t(periods));
  EXPECT_EQ(periods, 30);
}

TEST_F(PitTest, AnUnacknowledgedTickHoldsTheNextOnesBack) {
  int taken = 0;
  FarPtr handler = cpu.MakeCallback([&](Bus&) { ++taken; }, CallbackReturn::kIret);
  machine.memory().SetVector(0x08, handler);
  Program(2, 1193);  // 1 kHz
  cpu.Sti();
  WaitUntil(machine.Now() + 20'000'000);
  EXPECT_EQ(taken, 1) << "no end of interrupt yet";
  cpu.Out(0x20, 0x20);
  cpu.In(0x61);
  cpu.In(0x61);
  EXPECT_EQ(taken, 2) << "an owed tick arrives right after the acknowledge";
  cpu.Out(0x20, 0x20);
  for (int i = 0; i < 30; ++i) {
    cpu.In(0x61);
    cpu.Out(0x20, 0x20);
  }
  EXPECT_EQ(taken, 21) << "the 20 periods of the wait, one at a time, then none early";
}

TEST_F(PitTest, ANewCountWithoutAControlWordTakesOverAtTheEndOfThePeriod) {
  std::vector<Nanos> ticks;
  FarPtr handler = cpu.MakeCallback(
      [&](Bus& bus) {
        ticks.push_back(machine.Now());
        bus.Out(0x20, 0x20);
      },
      CallbackReturn::kIret);
  machine.memory().SetVector(0x08, handler);
  Program(2, 11932);  // 10 ms
  int64_t loaded = InputClocks(machine.Now());
  cpu.Sti();
  WaitUntil(machine.Now() + 3'000'000);
  cpu.Out(kCounter, uint8_t(1193));  // 1 ms, in the same access mode
  cpu.Out(kCounter, uint8_t(1193 >> 8));
  WaitUntil(machine.Now() + 9'500'000);
  ASSERT_EQ(ticks.size(), 3u);
  EXPECT_EQ(InputClocks(ticks[0]) - loaded, 11932);
  EXPECT_EQ(InputClocks(ticks[1]) - loaded, 11932 + 1193);
  EXPECT_EQ(InputClocks(ticks[2]) - loaded, 11932 + 2 * 1193);
}

TEST_F(PitTest, UnsupportedProgrammingIsAMachineFault) {
  struct Case {
    uint8_t command;
    int count;
    const char* message;
  };
  const Case cases[] = {
      {0x30, -1, "timer: mode 0 not supported"},
      {0x37, -1, "timer: BCD counting in mode 3 not supported"},
      {0x14, 1, "timer: count 1 in mode 2 not supported"},
  };
  for (const Case& c : cases) {
    try {
      cpu.Out(kCommand, c.command);
      if (c.count >= 0) cpu.Out(kCounter, uint8_t(c.count));
      FAIL() << "no fault for " << c.message;
    } catch (const MachineFault& fault) {
      EXPECT_STREQ(fault.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace tovek
