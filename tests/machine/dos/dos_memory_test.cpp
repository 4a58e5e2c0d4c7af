/*
 * Checks DOS's conventional memory in two ways: directly, on a DosMemory laid over bare Memory,
 * and through INT 21h from a program running on a machine. Sizes and segments count 16-byte
 * paragraphs, and a block takes one more than its size for its header. The steps of a test build
 * on each other, so the expected segments hold only in this order.
 */
#include "machine/dos_memory.h"

#include "tests/machine/dos/dos_test_support.h"

namespace tovek::dos_test {
namespace {

constexpr uint16_t kTop = 0x2000;
// What one free block spanning the arena can hold: the paragraph for its header is already off.
constexpr uint16_t kAll = kTop - DosMemory::kFirstBlock - 1;

TEST(DosMemory, ExhaustionReportsTheLargestBlockAndFreedBlocksAreReused) {
  Memory mem;
  DosMemory dos(mem, kTop);
  DosMemory::Result a = dos.Allocate(0x100, 0x50);
  DosMemory::Result b = dos.Allocate(0x200, 0x50);
  DosMemory::Result c = dos.Allocate(0x100, 0x50);
  ASSERT_EQ(a.error | b.error | c.error, 0);
  EXPECT_EQ(a.segment, DosMemory::kFirstBlock + 1);
  EXPECT_EQ(b.segment, a.segment + 0x101);
  // Besides the 0x400 paragraphs handed out, three splits have each cost a header.
  uint16_t rest = uint16_t(kAll - 3 * 1 - 0x400);
  EXPECT_EQ(dos.LargestFree(), rest);

  DosMemory::Result tooBig = dos.Allocate(uint16_t(rest + 1), 0x50);
  EXPECT_EQ(tooBig.error, dos_error::kNotEnoughMemory);
  EXPECT_EQ(tooBig.largest, rest);

  // The freed middle block is found first again; a smaller request splits it.
  EXPECT_EQ(dos.Free(b.segment), 0);
  // 0x200 less 0x80 and a new header leaves 0x17F; less 0x170 and another header, 0x0E.
  EXPECT_EQ(dos.Allocate(0x80, 0x50).segment, b.segment);
  EXPECT_EQ(dos.Allocate(0x170, 0x50).segment, b.segment + 0x81);
  EXPECT_EQ(dos.Allocate(1, 0x50).segment, b.segment + 0x81 + 0x171);  // the 0Eh-paragraph gap

  // Everything of an owner back: one free block again.
  dos.FreeOwnedBy(0x50);
  EXPECT_EQ(dos.LargestFree(), kAll);
}

TEST(DosMemory, ResizeGrowsIntoFreeSpaceOrReportsTheMost) {
  Memory mem;
  DosMemory dos(mem, kTop);
  DosMemory::Result a = dos.Allocate(0x100, 0x50);
  DosMemory::Result b = dos.Allocate(0x100, 0x50);
  ASSERT_EQ(dos.Free(b.segment), 0);
  dos.Allocate(0x10, 0x60);  // lands in b's place, leaving a gap after it
  EXPECT_EQ(dos.Resize(a.segment, 0x80).error, 0);
  EXPECT_EQ(dos.BlockSize(a.segment), 0x80);
  // Growing back takes the 0x7F paragraphs the shrink freed and their header: 0x80 + 1 + 0x7F =
  // 0x100. Owner 0x60's header comes next, so 0x101 fails and the size stays.
  EXPECT_EQ(dos.Resize(a.segment, 0x100).error, 0);
  DosMemory::Result grow = dos.Resize(a.segment, 0x101);
  EXPECT_EQ(grow.error, dos_error::kNotEnoughMemory);
  EXPECT_EQ(grow.largest, 0x100);
  EXPECT_EQ(dos.BlockSize(a.segment), 0x100);
}

TEST(DosMemory, BadBlocksAndDamagedChains) {
  Memory mem;
  DosMemory dos(mem, kTop);
  DosMemory::Result a = dos.Allocate(0x100, 0x50);
  EXPECT_EQ(dos.Free(uint16_t(a.segment + 1)), dos_error::kInvalidBlock);
  EXPECT_EQ(dos.Resize(0x0050, 1).error, dos_error::kInvalidBlock);
  // A block's header is the paragraph below its segment, and starts with the signature.
  mem.SetByte(LinearAddress(uint16_t(a.segment - 1), 0), 'X');
  EXPECT_EQ(dos.Free(a.segment), dos_error::kArenaTrashed);
  EXPECT_EQ(dos.Allocate(1, 0x50).error, dos_error::kArenaTrashed);
}

TEST(DosMemory, Int21CallsReportThroughCarryAndBx) {
  ScratchFolder folder;
  MachineConfig config = ConfigFor(folder);
  Machine machine(config);
  machine.dos().RegisterProgram(
      "TEST.EXE", Program([](Bus& bus) {
        // More than conventional memory holds, so the call fails and BX brings the most that can
        // be had.
        Result huge = Int21(bus, {.ax = 0x4800, .bx = 0xFFFF});
        ASSERT_TRUE(huge.carry());
        EXPECT_EQ(huge.regs.ax, 8);
        uint16_t largest = huge.regs.bx;
        Result all = Int21(bus, {.ax = 0x4800, .bx = largest});
        ASSERT_FALSE(all.carry());
        uint16_t block = all.regs.ax;
        Result none = Int21(bus, {.ax = 0x4800, .bx = 1});
        EXPECT_TRUE(none.carry());
        EXPECT_EQ(none.regs.bx, 0);
        EXPECT_TRUE(Int21(bus, {.ax = 0x4A00, .bx = uint16_t(largest + 1), .es = block}).carry());
        // Int works on the live registers, so BX still holds the answer after the Result is gone.
        EXPECT_EQ(bus.regs().bx, largest);
        EXPECT_FALSE(Int21(bus, {.ax = 0x4A00, .bx = 0x10, .es = block}).carry());
        EXPECT_FALSE(Int21(bus, {.ax = 0x4900, .es = block}).carry());
        Result twice = Int21(bus, {.ax = 0x4900, .es = 0x0050});
        EXPECT_TRUE(twice.carry());
        EXPECT_EQ(twice.regs.ax, 9);
        // Left allocated: the end of the process gives it back.
        EXPECT_FALSE(Int21(bus, {.ax = 0x4800, .bx = 0x1000}).carry());
      }),
      kSmallProgram);
  machine.dos().RegisterProgram(
      "NOTHING.EXE", [](Bus&) {}, kSmallProgram);
  machine.RunProgram("NOTHING.EXE", "");  // the shell is in place from here on
  uint16_t before = machine.dos().conventionalMemory().LargestFree();
  EXPECT_EQ(machine.RunProgram("TEST.EXE", ""), 0);
  EXPECT_EQ(machine.dos().conventionalMemory().LargestFree(), before);
}

}  // namespace
}  // namespace tovek::dos_test
