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

TEST(VgaBandwidth, OnlyTheBytesInsideGraphicsMemoryDrawOnTheBandwidth) {
  // A refresh's bandwidth used up but for one byte: the write then waits for
  // the next refresh exactly when more than one of its bytes lie in A0000h to
  // AFFFFh.
  struct Case {
    uint16_t seg, off;
    int bytes;
    bool waits;
  };
  const Case cases[] = {
      {0xA000, 0x1000, 4, true},  {0xA000, 0x1000, 1, false}, {0xA000, 0x1000, 2, true},
      {0x9FFF, 0x000C, 4, false},  // ends just below
      {0x9FFF, 0x000D, 4, false},  // one byte inside
      {0x9FFF, 0x000E, 4, true},   // two bytes inside
      {0x9FFF, 0x000F, 2, false}, {0xAFFF, 0x000F, 4, false}, {0xAFFF, 0x000E, 4, true},
      {0xAFFF, 0x000E, 2, true},  {0xB000, 0x0000, 4, false}, {0xB800, 0x0000, 4, false},
      {0x1000, 0x0000, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.seg << ":" << c.off << " " << c.bytes);
    Machine machine(MachineConfig{});
    Cpu& cpu = machine.cpu();
    WaitRetraceStart(cpu);
    cpu.RepStos({0xA000, 0}, 0, 63999, 1);
    const Nanos before = machine.Now();
    if (c.bytes == 4) cpu.WriteDword(c.seg, c.off, 0x04030201);
    if (c.bytes == 2) cpu.WriteWord(c.seg, c.off, 0x0201);
    if (c.bytes == 1) cpu.WriteByte(c.seg, c.off, 0x01);
    EXPECT_EQ(machine.Now() - before > 1'000'000, c.waits);
    uint32_t at = LinearAddress(c.seg, c.off);
    for (int i = 0; i < c.bytes; ++i) EXPECT_EQ(machine.memory().Byte(at + uint32_t(i)), i + 1);
  }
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
