/*
 * Checks the VGA colour registers from both sides: what is written through ports 3C8h and 3C9h is
 * read back through BIOS interrupt 10h, and the other way round. The fixture owns one machine, and
 * BiosBlock moves runs of registers to or from a table in its memory that Table points into.
 * Register n takes three bytes, red, green and blue, from offset n * 3. Some checks read the DAC's
 * own table directly to see when a change takes hold.
 */
#include <gtest/gtest.h>

#include <array>

#include "machine/machine.h"
#include "machine/vga.h"

namespace tovek {
namespace {

constexpr uint16_t kReadIndex = 0x3C7, kWriteIndex = 0x3C8, kData = 0x3C9;
constexpr uint16_t kTableSeg = 0x2000;

// The constructor sets up a stack at 9000:FFFE, well away from the table segment, before a test
// raises an interrupt. The cpu reference is bound to machine, so machine must stay declared first.
class VgaDacTest : public ::testing::Test {
 protected:
  VgaDacTest() {
    cpu.regs().ss = 0x9000;
    cpu.regs().sp = 0xFFFE;
  }
  // Function 12h copies count registers from the table at ES:DX into the DAC and 17h copies them
  // out to it. AX, BX, CX, DX and ES are overwritten by the call.
  void BiosBlock(uint8_t function, uint16_t first, uint16_t count, uint16_t offset) {
    Registers& r = cpu.regs();
    r.ax = uint16_t(0x1000 | function);
    r.bx = first;
    r.cx = count;
    r.es = kTableSeg;
    r.dx = offset;
    cpu.Interrupt(0x10);
  }
  uint8_t* Table(uint16_t offset) { return cpu.Linear(kTableSeg, offset); }

  Machine machine{MachineConfig{}};
  Cpu& cpu = machine.cpu();
};

TEST_F(VgaDacTest, PortWritesReadBackThroughTheBios) {
  // Two registers in one run of the data port: the index steps on after each
  // third component, and only the low 6 bits of each value are kept.
  cpu.Out(kWriteIndex, 5);
  for (int v : {1, 2, 3, 0x40 | 4, 0xFF, 63}) cpu.Out(kData, uint8_t(v));
  EXPECT_EQ(cpu.In(kWriteIndex), 7);
  BiosBlock(0x17, 5, 2, 0x0100);
  EXPECT_EQ(std::vector<uint8_t>(Table(0x100), Table(0x106)),
            (std::vector<uint8_t>{1, 2, 3, 4, 63, 63}));
}

TEST_F(VgaDacTest, BiosBlockWritesReadBackThroughThePorts) {
  // Registers 254, 255, 0 and 1: the register number wraps at 256.
  for (uint16_t i = 0; i < 12; ++i) *Table(uint16_t(0x200 + i)) = uint8_t(i * 5 + 0x80);
  // The 80h bit in the table bytes must be dropped: byte 11 is 55 + 128 = 183, and 183 & 63 is 55.
  BiosBlock(0x12, 254, 4, 0x200);
  cpu.Out(kReadIndex, 254);
  // After a write to the read index, this port answers 3, the DAC's state for reading.
  EXPECT_EQ(cpu.In(kReadIndex), 3);
  for (uint8_t i = 0; i < 12; ++i) EXPECT_EQ(cpu.In(kData), (i * 5 + 0x80) & 63) << int(i);
  // Register 2 is untouched: still the default dark green.
  EXPECT_EQ(cpu.In(kData), 0);
  EXPECT_EQ(cpu.In(kData), 42);
  EXPECT_EQ(cpu.In(kData), 0);
}

TEST_F(VgaDacTest, WholeTableRoundTripAndPartialRegisterWrite) {
  // Values are kept below 64, so the 6-bit registers hold them unchanged and both tables can be
  // compared byte for byte. The copy at 400h starts beyond the 768 bytes of the first.
  for (uint16_t i = 0; i < 768; ++i) *Table(i) = uint8_t((i * 7) & 63);
  BiosBlock(0x12, 0, 256, 0);
  BiosBlock(0x17, 0, 256, 0x400);
  EXPECT_EQ(std::vector<uint8_t>(Table(0), Table(768)),
            std::vector<uint8_t>(Table(0x400), Table(0x400 + 768)));
  // A register changes only when its blue component has arrived.
  cpu.Out(kWriteIndex, 9);
  cpu.Out(kData, 33);
  cpu.Out(kData, 34);
  // Byte 27 is the red of register 9. It still holds (27 * 7) & 63 = 61, although a new red and
  // green have been sent.
  EXPECT_EQ(machine.vga().dac().table()[27], (9 * 3 * 7) & 63);
  cpu.Out(kData, 35);
  EXPECT_EQ(machine.vga().dac().table()[27], 33);
  EXPECT_EQ(machine.vga().dac().table()[29], 35);
}

TEST_F(VgaDacTest, ModeSetLoadsTheDefaultTable) {
  BiosBlock(0x12, 0, 256, 0);  // something else first
  cpu.regs().ax = 0x0013;
  cpu.Interrupt(0x10);
  struct Entry {
    int index;
    std::array<uint8_t, 3> rgb;
  };
  // The samples take in the 16 basic colours, the greys from 16, and the three brightness groups
  // of 72 that start at 32, 104 and 176. From 248 on the table is black.
  const Entry entries[] = {
      {0, {0, 0, 0}},      {1, {0, 0, 42}},    {6, {42, 21, 0}},    {7, {42, 42, 42}},
      {8, {21, 21, 21}},   {14, {63, 63, 21}}, {15, {63, 63, 63}},  {16, {0, 0, 0}},
      {23, {24, 24, 24}},  {31, {63, 63, 63}}, {32, {0, 0, 63}},    {33, {16, 0, 63}},
      {34, {31, 0, 63}},   {40, {63, 0, 0}},   {44, {63, 63, 0}},   {48, {0, 63, 0}},
      {55, {0, 16, 63}},   {56, {31, 31, 63}}, {57, {39, 31, 63}},  {80, {45, 45, 63}},
      {81, {49, 45, 63}},  {104, {0, 0, 28}},  {129, {17, 14, 28}}, {152, {20, 20, 28}},
      {176, {0, 0, 16}},   {200, {8, 8, 16}},  {224, {11, 11, 16}}, {225, {12, 11, 16}},
      {247, {11, 12, 16}}, {248, {0, 0, 0}},   {255, {0, 0, 0}},
  };
  BiosBlock(0x17, 0, 256, 0x1000);
  for (const Entry& e : entries) {
    const uint8_t* rgb = Table(uint16_t(0x1000 + e.index * 3));
    EXPECT_EQ((std::array<uint8_t, 3>{rgb[0], rgb[1], rgb[2]}), e.rgb) << "entry " << e.index;
  }
}

}  // namespace
}  // namespace tovek
