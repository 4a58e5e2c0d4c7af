// The machine services around DOS that the programs probe: vectors, console
// and keyboard, XMS, the processor checks, and runs that repeat exactly.
#include "machine/keyboard.h"
#include "tests/machine/dos/dos_test_support.h"

namespace tovek::dos_test {
namespace {

// The body runs on the machine's own registers before this returns, so it may capture a test's
// locals by reference and the test can check them afterwards.
int RunOn(Machine& machine, std::function<void(Bus&)> body) {
  machine.dos().RegisterProgram("TEST.EXE", Program(std::move(body)), kSmallProgram);
  return machine.RunProgram("TEST.EXE", "");
}

TEST(DosVectors, SetGetCarryThroughSavedFlagsAndChaining) {
  ScratchFolder folder;
  Machine machine(ConfigFor(folder));
  int chained = 0;
  RunOn(machine, [&](Bus& bus) {
    // A handler that reports failure by setting carry in the caller's saved FLAGS.
    FarPtr failing = bus.MakeCallback(
        [](Bus& b) {
          // An interrupt pushes FLAGS, CS and IP, so SP + 4 is the low byte of the saved FLAGS.
          // Carry set in the live register would be lost when IRET restores them.
          uint8_t* flags = b.Linear(b.regs().ss, uint16_t(b.regs().sp + 4));
          flags[0] |= flag::kCarry;
        },
        CallbackReturn::kIret);
    EXPECT_EQ(failing.seg, Psp() + 0x10);  // in the program's own stub area
    Int21(bus, {.ax = 0x2560, .dx = failing.off, .ds = failing.seg});
    Result get = Int21(bus, {.ax = 0x3560});
    EXPECT_EQ((FarPtr{get.regs.es, get.regs.bx}), failing);
    // Cleared first, so that carry after the interrupt can only come from the handler.
    bus.regs().set_carry(false);
    bus.Interrupt(0x60);
    EXPECT_TRUE(bus.regs().carry());

    // A handler on INT 21h that counts and chains to DOS with the frame as it came.
    Result old = Int21(bus, {.ax = 0x3521});
    FarPtr previous{old.regs.es, old.regs.bx};
    FarPtr counting = bus.MakeCallback(
        [&, previous](Bus& b) {
          ++chained;
          // A jump, not a call: the caller's frame stays on top of the stack, DOS's return goes
          // straight to the caller, and carry set there arrives, as function 3Eh shows below.
          b.JumpFar(previous.seg, previous.off);
        },
        CallbackReturn::kIret);
    Int21(bus, {.ax = 0x2521, .dx = counting.off, .ds = counting.seg});
    Result version = Int21(bus, {.ax = 0x3000});
    // Major version 6 in AL, minor 0x16 = 22 in AH.
    EXPECT_EQ(version.regs.ax, 0x1606);
    Result bad = Int21(bus, {.ax = 0x3E00, .bx = 99});
    EXPECT_TRUE(bad.carry());
    EXPECT_EQ(bad.regs.ax, 6);
    Int21(bus, {.ax = 0x2521, .dx = previous.off, .ds = previous.seg});
  });
  // Functions 30h and 3Eh, and the 25h call that puts the old vector back, which still passes
  // through the handler.
  EXPECT_EQ(chained, 3);
}

TEST(DosConsole, OutputReachesTheSinkByteForByte) {
  ScratchFolder folder;
  Machine machine(ConfigFor(folder));
  std::string out;
  machine.dos().SetConsoleSink([&](uint8_t c) { out += char(c); });
  RunOn(machine, [](Bus& bus) {
    Int21(bus, {.ax = 0x0200, .dx = 'a'});
    Int21(bus, {.ax = 0x0600, .dx = 'b'});
    Int21(bus, {.ax = 0x0900, .dx = Put(bus, 0, "c\r\n$d")});
    // The length is given because the text holds a NUL, which would end a plain literal.
    Put(bus, 0x100, std::string("e\0\xFF", 3));
    EXPECT_EQ(Int21(bus, {.ax = 0x4000, .bx = 1, .cx = 3, .dx = 0x100}).regs.ax, 3);
    Int21(bus, {.ax = 0x4000, .bx = 2, .cx = 1, .dx = 0x100});
  });
  // Five bytes before the '$', three through handle 1, one through handle 2. The literal is split
  // because \xFFe would read as one escape.
  EXPECT_EQ(out, std::string("abc\r\ne\0\xFF"
                             "e",
                             9));
}

TEST(DosKeyboard, PendingKeysWithoutEchoAndWaiting) {
  ScratchFolder folder;
  MachineConfig config = ConfigFor(folder);
  config.keys = {{kNanosPerSecond / 2, 27}};
  Machine machine(config);
  std::string out;
  machine.dos().SetConsoleSink([&](uint8_t c) { out += char(c); });
  RunOn(machine, [&](Bus& bus) {
    Result none = Int21(bus, {.ax = 0x0600, .dx = 0xFF});
    EXPECT_TRUE(none.regs.zero());
    EXPECT_EQ(none.regs.al(), 0);
    // 0Bh only reports whether a key waits; it doesn't take it, so 06h below still gets the x.
    EXPECT_EQ(Int21(bus, {.ax = 0x0B00}).regs.al(), 0x00);
    machine.keyboard().Type('x');
    EXPECT_EQ(Int21(bus, {.ax = 0x0B00}).regs.al(), 0xFF);
    Result key = Int21(bus, {.ax = 0x0600, .dx = 0xFF});
    EXPECT_FALSE(key.regs.zero());
    EXPECT_EQ(key.regs.al(), 'x');
    // 07h waits for the scripted Esc at 0.5 s.
    EXPECT_EQ(Int21(bus, {.ax = 0x0700}).regs.al(), 27);
    EXPECT_GE(machine.Now(), kNanosPerSecond / 2);
  });
  EXPECT_EQ(out, "");
}

TEST(DosClock, AVirtualRunOfAPollingProgramRepeatsExactly) {
  auto run = [] {
    ScratchFolder folder;
    MachineConfig config = ConfigFor(folder);
    config.keys = {{kNanosPerSecond * 3 / 2, 'q'}};
    Machine machine(config);
    // Polling must move the virtual clock, or the q due at 1.5 s would never come and the loop
    // wouldn't end.
    int polls = 0;
    RunOn(machine, [&](Bus& bus) {
      while (Int21(bus, {.ax = 0x0B00}).regs.al() == 0) ++polls;
    });
    return std::pair(machine.Now(), polls);
  };
  auto first = run();
  EXPECT_GE(first.first, kNanosPerSecond * 3 / 2);
  EXPECT_EQ(run(), first);
}

TEST(Xms, The489KbProbeFailsWith488AndFreesWhatItTook) {
  for (uint32_t kb : {488u, 489u}) {
    ScratchFolder folder;
    MachineConfig config = ConfigFor(folder);
    config.xmsKb = kb;
    Machine machine(config);
    RunOn(machine, [kb](Bus& bus) {
      EXPECT_EQ(Int(bus, 0x2F, {.ax = 0x4300}).regs.al(), 0x80);
      Result entry = Int(bus, 0x2F, {.ax = 0x4310});
      FarPtr xms{entry.regs.es, entry.regs.bx};
      Registers& r = bus.regs();
      r.ax = 0x0900;
      r.dx = 489;
      r.bx = 0;
      bus.CallFar(xms.seg, xms.off);
      if (kb == 488) {
        EXPECT_EQ(r.ax, 0);
        EXPECT_EQ(r.bl(), 0xA0);
        return;
      }
      EXPECT_EQ(r.ax, 1);
      EXPECT_EQ(r.bl(), 0);
      // Saved before the query for free memory, which answers in DX.
      uint16_t handle = r.dx;
      r.ax = 0x0800;
      bus.CallFar(xms.seg, xms.off);
      EXPECT_EQ(r.dx, 0);
      // The second free of the same handle must fail with A2h, invalid handle.
      for (int expectedBl : {0x00, 0xA2}) {
        r.ax = 0x0A00;
        r.dx = handle;
        bus.CallFar(xms.seg, xms.off);
        EXPECT_EQ(r.bl(), expectedBl);
      }
      r.ax = 0x0800;
      bus.CallFar(xms.seg, xms.off);
      EXPECT_EQ(r.dx, 489);
    });
  }
}

TEST(Processor, FlagsBitsAndMachineStatusWordPerModel) {
  struct {
    CpuModel model;
    // Virtual 8086 mode exists only under protected mode, so PE reads 1 there.
    bool v86;
    // Bits 12 to 15 of FLAGS read as ones on an 8086 and as zeros on a 286 in real mode; from the
    // 386 on, 12 to 14 keep what is loaded. 0xFFFF marks the 8086, which has no SMSW, and isn't
    // compared.
    uint16_t highAfterClear, highAfterSet, smswPe;
  } cases[] = {
      {CpuModel::k8086, false, 0xF000, 0xF000, 0xFFFF},
      {CpuModel::k286, false, 0x0000, 0x0000, 0},
      {CpuModel::k386, false, 0x0000, 0x7000, 0},
      {CpuModel::k486, true, 0x0000, 0x7000, 1},
  };
  for (const auto& c : cases) {
    MachineConfig config;
    config.cpu = c.model;
    config.v86 = c.v86;
    Machine machine(config);
    Cpu& cpu = machine.cpu();
    cpu.LoadFlags(0x0202);
    EXPECT_EQ(cpu.ReadFlags() & 0xF000, c.highAfterClear) << int(c.model);
    cpu.LoadFlags(0xF202);
    EXPECT_EQ(cpu.ReadFlags() & 0xF000, c.highAfterSet) << int(c.model);
    if (c.model != CpuModel::k8086) {
      EXPECT_EQ(cpu.Smsw() & 1, c.smswPe) << int(c.model);
    }
  }
}

}  // namespace
}  // namespace tovek::dos_test
