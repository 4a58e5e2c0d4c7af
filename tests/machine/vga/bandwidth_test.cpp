#include <gtest/gtest.h>

#include "machine/machine.h"

namespace tovek {
namespace {

constexpr uint16_t kStatus = 0x3DA;

void WaitRetraceStart(Cpu& cpu) {
  while (cpu.In(kStatus) & 8) {
  }
  while (!(cpu.In(kStatus) & 8)) {
  }
}

// The frame rate of a loop that writes `bytes` to video memory per frame.
double FramesPerSecond(bool turbo, bool retracePaced, uint32_t bytes) {
  MachineConfig config;
  config.turbo = turbo;
  Machine machine(config);
  Cpu& cpu = machine.cpu();
  WaitRetraceStart(cpu);
  constexpr int kFrames = 21;
  Nanos first = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    if (retracePaced) WaitRetraceStart(cpu);
    for (uint32_t done = 0; done < bytes; done += 64000) {
      cpu.RepStos({0xA000, 0}, 0x01010101u * uint32_t(frame), 16000, 4);
    }
    if (frame == 0) first = machine.Now();
  }
  return double(kFrames - 1) * 1e9 / double(machine.Now() - first);
}

TEST(VgaBandwidth, OneScreenfulPerRefresh) {
  struct Case {
    bool turbo, retracePaced;
    uint32_t bytes;
    double rate;
  };
  const Case cases[] = {
      {false, false, 64000, 70.086},   // drawing flat out runs at the refresh rate
      {false, false, 128000, 35.043},  // two screenfuls a frame: every other refresh
      {false, true, 64000, 70.086},    // a retrace-paced present makes every refresh
      {false, true, 128000, 35.043},   // ... and twice as much costs a refresh more
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(FramesPerSecond(c.turbo, c.retracePaced, c.bytes), c.rate, 0.01)
        << c.bytes << " bytes, paced " << c.retracePaced;
  }
  // No limit at all: only the bus calls cost time.
  EXPECT_GT(FramesPerSecond(true, false, 128000), 1e6);
}

TEST(VgaBandwidth, AWaitingWriteTakesInterruptsAndFinishesAfterTheRefill) {
  Machine machine(MachineConfig{});
  Cpu& cpu = machine.cpu();
  cpu.regs().ss = 0x9000;
  cpu.regs().sp = 0xFFFE;
  // A 1 kHz timer shows whether interrupts are taken during the wait.
  cpu.Out(0x43, 0x36);
  cpu.Out(0x40, 1193 & 0xFF);
  cpu.Out(0x40, 1193 >> 8);
  cpu.Sti();
  WaitRetraceStart(cpu);
  // Use up all but 100 bytes, then ask for 1000: the write waits for the next
  // retrace start and stores everything.
  cpu.RepStos({0xA000, 0}, 0x11111111u, 63900 / 4, 4);
  Nanos before = machine.Now();
  uint32_t ticksBefore = machine.memory().Dword(0x46C);
  for (int i = 0; i < 5; ++i) cpu.RepStos({0xA000, 0}, 0x22222222u, 250, 4);
  Nanos waited = machine.Now() - before;
  EXPECT_GT(waited, 14'000'000);
  EXPECT_LT(waited, 14'300'000);
  EXPECT_EQ(machine.memory().Byte(0xA0000 + 999), 0x22);
  uint32_t ticks = machine.memory().Dword(0x46C) - ticksBefore;
  EXPECT_GE(ticks, 13u);
  EXPECT_LE(ticks, 15u);
}

}  // namespace
}  // namespace tovek
