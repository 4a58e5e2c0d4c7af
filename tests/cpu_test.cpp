/*
 * Checks where the emulated CPU has to stop with a MachineFault and where it has to carry on: a
 * jump to an invalid opcode, host pointers, string element sizes and runaway interrupt nesting.
 * Each test builds its own machine and drives the Cpu directly. Faults are caught by hand where
 * the message matters, because it names the address or size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "machine/faults.h"
#include "machine/machine.h"

namespace tovek {
namespace {

TEST(Cpu, InvalidOpcodeIsAMachineFault) {
  Machine machine(MachineConfig{});
  machine.memory().SetVector(0x90, {0x2000, 0x0010});
  try {
    machine.cpu().Interrupt(0x90);
    FAIL() << "no fault";
  } catch (const MachineFault& fault) {
    EXPECT_STREQ(fault.what(), "invalid opcode at 2000:0010");
  }
}

TEST(Cpu, HostPointersStayInsideTheAddressSpaceForTheirWhole64KiB) {
  Machine machine(MachineConfig{});
  Cpu& cpu = machine.cpu();
  // FFFF:FFFF is the highest pair, FFFF0h + FFFFh = 10FFEFh before any wrap, and a full 64 KiB
  // from there must still be backed by host memory.
  const FarPtr cases[] = {{0x0000, 0x0000}, {0x9000, 0xFFFF}, {0xFFFF, 0x0010}, {0xFFFF, 0xFFFF}};
  uint8_t mark = 0;
  for (const FarPtr& at : cases) {
    uint8_t* p = cpu.Linear(at.seg, at.off);
    // A new mark for each case keeps a value left by an earlier one from satisfying the check.
    std::fill(p, p + 0x10000, ++mark);
    uint32_t linear = LinearAddress(at.seg, at.off);
    EXPECT_EQ(machine.memory().Byte(linear + 0xFFFF), mark) << std::hex << linear;
  }
}

TEST(Cpu, HostPointersIntoVideoMemoryAreAMachineFault) {
  Machine machine(MachineConfig{});
  Cpu& cpu = machine.cpu();
  struct Case {
    FarPtr at;
    bool refused;
  };
  // The pairs sit on both sides of each border: 9FFF:000F is 9FFFFh, the last byte below video
  // memory, and 9FFF:0010 is A0000h, its first. Only the start address counts, since 64 KiB from
  // 9FFFFh reaches into video memory and is still accepted.
  const Case cases[] = {
      {{0xA000, 0x0000}, true},  {{0x9FFF, 0x0010}, true},  {{0xA000, 0xFFFF}, true},
      {{0xB800, 0x0000}, true},  {{0xBFFF, 0x000F}, true},  {{0x9FFF, 0x000F}, false},
      {{0xC000, 0x0000}, false}, {{0x9000, 0xFFFF}, false},
  };
  for (const Case& c : cases) {
    char where[16];
    std::snprintf(where, sizeof where, "%04X:%04X", c.at.seg, c.at.off);
    if (!c.refused) {
      EXPECT_NE(cpu.Linear(c.at.seg, c.at.off), nullptr) << where;
      continue;
    }
    try {
      cpu.Linear(c.at.seg, c.at.off);
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "no fault at " << where;
    } catch (const MachineFault& fault) {
      EXPECT_EQ(fault.what(), std::string("host pointer into video memory at ") + where);
    }
  }
}

TEST(Cpu, StringInstructionsTakeOnlyBytesWordsAndDoublewords) {
  Machine machine(MachineConfig{});
  Cpu& cpu = machine.cpu();
  for (int size : {0, 3, 8, -1}) {
    try {
      cpu.RepStos({0x2000, 0}, 0x12345678, 4, size);
      ADD_FAILURE() << "no fault for STOS of " << size;
    } catch (const MachineFault& fault) {
      EXPECT_EQ(fault.what(), "invalid string element size " + std::to_string(size));
    }
    EXPECT_THROW(cpu.RepMovs({0x2000, 0}, {0x3000, 0}, 4, size), MachineFault) << size;
  }
  cpu.RepStos({0x2000, 0}, 0x12345678, 2, 4);
  // The second element lies at 20004h only if the count is in elements and the destination
  // advances by four bytes.
  EXPECT_EQ(machine.memory().Dword(0x20004), 0x12345678u);
}

TEST(Cpu, AHandlerThatKeepsReenteringItselfFaultsInsteadOfExhaustingTheHost) {
  Machine machine(MachineConfig{});
  Cpu& cpu = machine.cpu();
  // Nesting needs stack: an interrupt pushes flags, CS and IP, 6 bytes a level, so SP starts near
  // the top of its segment.
  cpu.regs().ss = 0x9000;
  cpu.regs().sp = 0xFFFE;
  int entries = 0;
  machine.memory().SetVector(0x90, cpu.PlaceBiosStub(cpu.RegisterCallback(
                                       [&](Bus& bus) {
                                         ++entries;
                                         bus.Interrupt(0x90);
                                       },
                                       CallbackReturn::kIret)));
  EXPECT_THROW(cpu.Interrupt(0x90), MachineFault);
  // Moderate nesting has to work; the exact limit is left open.
  EXPECT_GT(entries, 100);
  // The machine is usable again afterwards.
  machine.memory().SetVector(
      0x91, cpu.PlaceBiosStub(cpu.RegisterCallback([](Bus& bus) { bus.regs().ax = 0x1234; },
                                                   CallbackReturn::kIret)));
  // The fault cut the handlers off before their returns could pop the frames, so SP is set back by
  // hand.
  cpu.regs().sp = 0xFFFE;
  cpu.Interrupt(0x91);
  EXPECT_EQ(cpu.regs().ax, 0x1234);
}

}  // namespace
}  // namespace tovek
