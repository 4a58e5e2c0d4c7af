/*
 * Checks the machine's CPU through calls from the host: interrupts, host pointers into memory,
 * repeated string operations and callbacks behind interrupt vectors. Each test builds its own
 * Machine, so nothing stored by one is seen by another. What the CPU refuses arrives as a
 * MachineFault thrown into the test, and the text is compared where it matters. String operations
 * are held against plain byte loops run on a second machine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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
  const FarPtr cases[] = {{0x0000, 0x0000}, {0x9000, 0xFFFF}, {0xFFFF, 0x0010}, {0xFFFF, 0xFFFF}};
  uint8_t mark = 0;
  for (const FarPtr& at : cases) {
    uint8_t* p = cpu.Linear(at.seg, at.off);
    // A new fill value for each case, so that a last byte left by the case before cannot pass for
    // this one's.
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
  // The linear start, seg * 16 + off, decides: 9FFF:0010 is 0xA0000 and refused, while 9FFF:000F
  // is 0x9FFFF and allowed, although 64 KiB from there reach into video memory. At the upper end
  // BFFF:000F is 0xBFFFF and refused, C000:0000 allowed.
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
      ADD_FAILURE() << "no fault at " << where;
    } catch (const MachineFault& fault) {
      EXPECT_EQ(fault.what(), std::string("host pointer into video memory at ") + where);
    }
  }
}

// What REP MOVS and REP STOS store, element by element, with 16-bit offsets.
void ReferenceMovs(Memory& mem, FarPtr dst, FarPtr src, uint32_t bytes) {
  // Copying upwards by bytes equals copying by elements as long as a destination overlapping from
  // above lies at least one element higher. The cases below keep to that: 1 byte apart at size 1,
  // 8 bytes apart at size 2.
  for (uint32_t i = 0; i < bytes; ++i) {
    mem.SetByte(LinearAddress(dst.seg, uint16_t(dst.off + i)),
                mem.Byte(LinearAddress(src.seg, uint16_t(src.off + i))));
  }
}
void ReferenceStos(Memory& mem, FarPtr dst, uint32_t value, uint32_t count, int size) {
  // Low byte first: 0x89ABCDEF gives EF CD AB 89 at size 4 and EF alone at size 1.
  for (uint32_t i = 0; i < count * uint32_t(size); ++i) {
    mem.SetByte(LinearAddress(dst.seg, uint16_t(dst.off + i)),
                uint8_t(value >> (8 * (i % uint32_t(size)))));
  }
}

TEST(Cpu, StringInstructionsStoreAsElementByElement) {
  struct Case {
    const char* what;
    FarPtr dst, src;
    uint32_t count;
    int size;
  };
  // The wrapping cases split at offset 0xFFFF: 48 bytes from 0xFFF0 are 16 there and 32 from
  // offset 0. The last case stores 0x400 bytes from 0xFC00 and ends exactly at 0xFFFF, so it must
  // not wrap.
  const Case cases[] = {
      {"apart", {0x3000, 0x0010}, {0x2000, 0x0000}, 1000, 4},
      {"destination just past the source repeats", {0x2000, 0x0001}, {0x2000, 0x0000}, 300, 1},
      {"destination inside the source, other segment", {0x2001, 0x0000}, {0x2000, 0x0008}, 64, 2},
      {"destination below the source", {0x2000, 0x0000}, {0x2000, 0x0003}, 500, 1},
      {"destination offset wraps", {0x3000, 0xFFF0}, {0x2000, 0x0000}, 12, 4},
      {"source offset wraps", {0x3000, 0x0000}, {0x2000, 0xFFFE}, 9, 1},
      {"touching the segment's end", {0x3000, 0xFC00}, {0x2000, 0x0000}, 256, 4},
  };
  for (const Case& c : cases) {
    Machine machine(MachineConfig{}), reference(MachineConfig{});
    for (Machine* m : {&machine, &reference}) {
      // Covers 0x20000 to 0x4FFFF, one segment more than the cases use, so a store that runs past
      // 3000:FFFF instead of wrapping shows up in the comparison.
      for (uint32_t i = 0; i < 0x30000; ++i) m->memory().SetByte(0x20000 + i, uint8_t(i * 7 + 3));
    }
    uint32_t bytes = c.count * uint32_t(c.size);
    machine.cpu().RepMovs(c.dst, c.src, c.count, c.size);
    ReferenceMovs(reference.memory(), c.dst, c.src, bytes);
    EXPECT_EQ(std::memcmp(machine.memory().At(0x20000), reference.memory().At(0x20000), 0x30000), 0)
        << "MOVS " << c.what;
    machine.cpu().RepStos(c.dst, 0x89ABCDEF, c.count, c.size);
    ReferenceStos(reference.memory(), c.dst, 0x89ABCDEF, c.count, c.size);
    EXPECT_EQ(std::memcmp(machine.memory().At(0x20000), reference.memory().At(0x20000), 0x30000), 0)
        << "STOS " << c.what;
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
  EXPECT_EQ(machine.memory().Dword(0x20004), 0x12345678u);
}

TEST(Cpu, AHandlerThatKeepsReenteringItselfFaultsInsteadOfExhaustingTheHost) {
  Machine machine(MachineConfig{});
  Cpu& cpu = machine.cpu();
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
  EXPECT_GT(entries, 100);
  // The machine is usable again afterwards.
  machine.memory().SetVector(
      0x91, cpu.PlaceBiosStub(cpu.RegisterCallback([](Bus& bus) { bus.regs().ax = 0x1234; },
                                                   CallbackReturn::kIret)));
  // The fault cut the nested handlers off before they returned, so the test sets its own stack
  // pointer again.
  cpu.regs().sp = 0xFFFE;
  cpu.Interrupt(0x91);
  EXPECT_EQ(cpu.regs().ax, 0x1234);
}

}  // namespace
}  // namespace tovek
