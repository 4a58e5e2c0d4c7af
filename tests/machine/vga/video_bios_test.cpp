/*
 * Calls the video BIOS the way a program does, by loading registers and raising interrupt 10h,
 * then compares three views of the result: the registers handed back, the BIOS data area in low
 * memory and the VGA's own mode. The fixture prepares a stack, and Int10 loads ax, bx and dx anew
 * for each call, so nothing in them carries over from the call before.
 */
#include <gtest/gtest.h>

#include "machine/faults.h"
#include "machine/machine.h"
#include "machine/vga.h"

namespace tovek {
namespace {

class VideoBiosTest : public ::testing::Test {
 protected:
  // The stack grows down from linear address 0x9FFFE, just below graphics memory and far from the
  // BIOS data area the tests read.
  VideoBiosTest() {
    cpu.regs().ss = 0x9000;
    cpu.regs().sp = 0xFFFE;
  }
  void Int10(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
    cpu.regs().ax = ax;
    cpu.regs().bx = bx;
    cpu.regs().dx = dx;
    cpu.Interrupt(0x10);
  }
  Memory& mem() { return machine.memory(); }

  Machine machine{MachineConfig{}};
  // Must stay declared after machine: members are initialised in order, and this reference is
  // taken from it.
  Cpu& cpu = machine.cpu();
};

TEST_F(VideoBiosTest, ModeSetsClearMemoryAndFillTheBiosDataArea) {
  struct Case {
    uint16_t ax;
    VideoMode mode;
    uint8_t columns;
    uint16_t cursorShape;
  };
  const Case cases[] = {
      {0x0013, VideoMode::kGraphics, 40, 0x0000},
      {0x0003, VideoMode::kText, 80, 0x0607},
  };
  std::vector<VideoMode> observed;
  machine.vga().SetModeObserver([&](VideoMode m) { observed.push_back(m); });
  for (const Case& c : cases) {
    mem().SetByte(0xA0000 + 1234, 99);
    // Offset 3998 is the last cell of the text screen, 25 * 160 - 2, so a clear that stops early
    // is noticed.
    mem().SetWord(0xB8000 + 3998, 0x1E41);
    Int10(0x0200, 0, 0x0C22);  // cursor somewhere
    Int10(c.ax);
    EXPECT_EQ(machine.vga().mode(), c.mode);
    EXPECT_EQ(mem().Byte(0x449), uint8_t(c.mode));
    EXPECT_EQ(mem().Word(0x44A), c.columns);
    EXPECT_EQ(mem().Byte(0x484), 24);
    EXPECT_EQ(mem().Word(0x450), 0) << "cursor back at row 0, column 0";
    if (c.mode == VideoMode::kGraphics) {
      EXPECT_EQ(mem().Byte(0xA0000 + 1234), 0);
    } else {
      EXPECT_EQ(mem().Word(0xB8000 + 3998), 0x0720);
    }
    Int10(0x0F00);
    EXPECT_EQ(cpu.regs().al(), uint8_t(c.mode));
    EXPECT_EQ(cpu.regs().ah(), c.columns);
    EXPECT_EQ(cpu.regs().bh(), 0);
    Int10(0x0300);
    EXPECT_EQ(cpu.regs().dx, 0);
    EXPECT_EQ(cpu.regs().cx, c.cursorShape);
  }
  // The queries and cursor calls in between must not notify the observer; only the two mode sets
  // do.
  EXPECT_EQ(observed, (std::vector<VideoMode>{VideoMode::kGraphics, VideoMode::kText}));
}

TEST_F(VideoBiosTest, ModeSetWithBitSevenKeepsVideoMemory) {
  mem().SetByte(0xA0000 + 5, 77);
  // 0x93 is mode 0x13 with bit 7 (0x80) set.
  Int10(0x0093);
  EXPECT_EQ(machine.vga().mode(), VideoMode::kGraphics);
  EXPECT_EQ(mem().Byte(0xA0000 + 5), 77);
}

TEST_F(VideoBiosTest, CursorSetAndGetPerPage) {
  Int10(0x0200, 0x0000, 0x1203);
  // The page goes in bh, so bx 0x0100 addresses page 1 and must leave page 0's cursor alone.
  Int10(0x0200, 0x0100, 0x0405);
  Int10(0x0300, 0x0000);
  EXPECT_EQ(cpu.regs().dx, 0x1203);
  Int10(0x0300, 0x0100);
  EXPECT_EQ(cpu.regs().dx, 0x0405);
  EXPECT_EQ(mem().Word(0x450), 0x1203) << "row in the high byte, column in the low";
}

TEST_F(VideoBiosTest, UnsupportedModeIsAMachineFault) {
  try {
    Int10(0x0012);
    FAIL() << "no fault";
  } catch (const MachineFault& fault) {
    EXPECT_STREQ(fault.what(), "video mode 12h not supported");
  }
  // The refused call must leave the mode as it was at the start.
  EXPECT_EQ(machine.vga().mode(), VideoMode::kText);
}

}  // namespace
}  // namespace tovek
