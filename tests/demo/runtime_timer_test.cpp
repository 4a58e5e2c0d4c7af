/*
 * Checks millisecond waits, their calibration and the 60 Hz frame timer against the machine's own
 * clock and the port writes the probe records. Waits depend on CalibrateMilliseconds having run
 * first, since it sets the units per millisecond they count with. The frame timer reprograms the
 * same channel 0 and takes over vector 08h, so the tests also check that stopping it restores
 * both.
 */
#include "demo/runtime/frame_timer.h"
#include "demo/runtime/milliseconds.h"
#include "doslib/interrupts.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

double SecondsSince(tovek::Machine& machine, tovek::Nanos start) {
  return double(machine.Now() - start) / 1e9;
}

TEST(DemoTimer, MillisecondWaitUnderTheBiosRateAndUnderTheFrameTimer) {
  struct Case {
    bool frameTimer;
    uint16_t milliseconds;
    double seconds, tolerance;
  };
  // The last wait is short on purpose: 9400 ms * 2386 units = 22428400 units, or 342.2 wraps of
  // 65536, and at 8.33 ms per wrap that is 2.85 s instead of 9.4 s.
  const Case cases[] = {
      {false, 12000, 12.0, 0.01},
      {false, 100, 0.1, 0.002},
      // Each 8.33 ms wrap of the 60 Hz count still counts as 65536 units.
      {true, 9400, 2.85, 0.02},
  };
  DemoProbe probe;
  probe.Run([&] {
    demo::CalibrateMilliseconds();
    // 1193180 clocks per second at 2 counts each make 2386.36 per millisecond, cut to 2386.
    EXPECT_EQ(demo::MillisecondUnits(), 2386u);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.milliseconds << (c.frameTimer ? " at 60 Hz" : ""));
      if (c.frameTimer) demo::StartFrameTimer(60);
      tovek::Nanos start = probe.machine().Now();
      demo::WaitMilliseconds(c.milliseconds);
      EXPECT_NEAR(SecondsSince(probe.machine(), start), c.seconds, c.tolerance);
      if (c.frameTimer) demo::StopFrameTimer();
    }
  });
}

TEST(DemoTimer, AMillisecondWaitEndsWithinAMillisecondOfItsTime) {
  // The machine idles a waiting program in steps of up to 1 ms, and each
  // reading is taken after its step: a wait ends at most one step late.
  DemoProbe probe;
  probe.Run([&] {
    demo::CalibrateMilliseconds();
    // At 2386 units per millisecond the 16-bit count wraps about every 27.5 ms: 1, 2 and 8 fit
    // within one wrap, 29 and 55 lie just past one and two, 97 and 200 take several.
    for (uint16_t ms : std::initializer_list<uint16_t>{1, 2, 8, 29, 55, 97, 200}) {
      tovek::Nanos start = probe.machine().Now();
      demo::WaitMilliseconds(ms);
      double late = SecondsSince(probe.machine(), start) * 1000 - ms;
      EXPECT_GE(late, 0.0) << ms;
      EXPECT_LE(late, 1.0) << ms;
    }
  });
}

TEST(DemoTimer, CalibrationFollowsTheModeChannelZeroWasLeftIn) {
  struct Case {
    uint8_t command;  // channel 0, low then high byte, binary
    uint32_t units;
  };
  // Mode 3 moves the count by 2 per clock, mode 2 by 1.
  const Case cases[] = {{0x36, 2386}, {0x34, 1193}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "command " << std::hex << int(c.command));
    DemoProbe probe;
    probe.Run([&] {
      dos::Bus& bus = dos::bus();
      bus.Out(0x43, c.command);
      // A divisor of 0 counts as 65536, so the cases differ only in the mode.
      bus.Out(0x40, 0);
      bus.Out(0x40, 0);
      tovek::Nanos before = probe.machine().Now();
      demo::CalibrateMilliseconds();
      // Up to 100 readings take bus time only, well under a millisecond as on the PC.
      EXPECT_LT(probe.machine().Now() - before, 100'000);
      EXPECT_EQ(demo::MillisecondUnits(), c.units);
      tovek::Nanos start = probe.machine().Now();
      // Both modes must give the same second: 2386000 units at 2 per clock or 1193000 at 1 per
      // clock.
      demo::WaitMilliseconds(1000);
      EXPECT_NEAR(SecondsSince(probe.machine(), start), 1.0, 0.005);
    });
  }
}

TEST(DemoTimer, FrameTimerCountsSixtyPerSecondAndStopPutsTheBiosBack) {
  DemoProbe probe;
  probe.Run([&] {
    dos::FarPtr bios = dos::GetVector(0x08);
    // Cleared so that the list shows only what the stop below writes.
    probe.recorder().outs.clear();
    demo::StopFrameTimer();  // before a start: nothing happens
    EXPECT_TRUE(probe.recorder().outs.empty());
    EXPECT_EQ(dos::GetVector(0x08), bios);

    demo::StartFrameTimer(60);
    EXPECT_NE(dos::GetVector(0x08), bios);
    tovek::Nanos start = probe.machine().Now();
    while (probe.machine().Now() - start < 1'000'000'000) demo::ReadTimerCounter();
    // No starting value is subtracted, so this also needs StartFrameTimer to leave the count near
    // 0.
    EXPECT_NEAR(double(demo::TickCount), 60.0, 1.0);

    probe.recorder().outs.clear();
    demo::StopFrameTimer();
    demo::StopFrameTimer();  // repeats the same restore
    EXPECT_EQ(dos::GetVector(0x08), bios);
    // Each stop writes command 36h and divisor 0, the BIOS rate of 1193180 / 65536 = 18.2 Hz; two
    // stops give the sequence twice.
    const std::vector<std::pair<uint16_t, uint8_t>> restore = {{0x43, 0x36}, {0x40, 0}, {0x40, 0},
                                                               {0x43, 0x36}, {0x40, 0}, {0x40, 0}};
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    for (const PortWrite& w : probe.recorder().outs)
      if (w.port == 0x40 || w.port == 0x43) writes.push_back({w.port, w.value});
    EXPECT_EQ(writes, restore);
    uint32_t stopped = demo::TickCount;
    // At 60 Hz these 200 ms would add about 12 ticks, so a handler still counting would show.
    demo::WaitMilliseconds(200);
    EXPECT_EQ(demo::TickCount, stopped);
  });
}

TEST(DemoTimer, DivisorForSixtyHertzIsWrittenLowByteFirst) {
  DemoProbe probe;
  probe.Run([&] {
    probe.recorder().outs.clear();
    demo::StartFrameTimer(60);
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    for (const PortWrite& w : probe.recorder().outs)
      if (w.port == 0x40 || w.port == 0x43) writes.push_back({w.port, w.value});
    // 1193180 / 60 = 19886 = 4DAEh
    const std::vector<std::pair<uint16_t, uint8_t>> expected = {
        {0x43, 0x36}, {0x40, 0xAE}, {0x40, 0x4D}};
    EXPECT_EQ(writes, expected);
    // With interrupts left disabled the timer interrupt would not be served and no tick counted.
    EXPECT_TRUE(dos::regs().flags & tovek::flag::kInterrupt);
    demo::StopFrameTimer();
  });
}

}  // namespace
}  // namespace demo_test
