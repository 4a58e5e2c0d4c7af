/*
 * Checks the file functions of INT 21h from inside a running program: open, read, write, seek,
 * close, device information, attributes and directories. The fixture puts a 100-byte file into the
 * folder behind drive C:, and Run executes a test's body as TEST.EXE. File names go to offset 0 of
 * the program's data and file contents to 0x200, so opening a file does not disturb data already
 * read. Handles and positions carry over from call to call, which makes the order of calls part of
 * what is tested.
 */
#include <sys/stat.h>

#include "tests/machine/dos/dos_test_support.h"

namespace tovek::dos_test {
namespace {

std::string Bytes(int n) {
  std::string s;
  // The byte at position p is 'A' + p % 26, so a read shows where it began: position 70 gives 'S'.
  for (int i = 0; i < n; ++i) s += char('A' + i % 26);
  return s;
}

// A failed open is reported as a test failure, yet AX is still returned, then holding the error
// code instead of a handle.
uint16_t Open(Bus& bus, const std::string& name, uint8_t access = 0) {
  Result r = Int21(bus, {.ax = uint16_t(0x3D00 | access), .dx = Put(bus, 0, name)});
  EXPECT_FALSE(r.carry()) << name;
  return r.regs.ax;
}

class DosFiles : public ::testing::Test {
 protected:
  DosFiles() { folder.Write("Data.Bin", Bytes(100)); }
  int Run(std::function<void(Bus&)> program) {
    machine.dos().RegisterProgram("TEST.EXE", Program(std::move(program)), kSmallProgram);
    return machine.RunProgram("TEST.EXE", "");
  }
  ScratchFolder folder;
  Machine machine{ConfigFor(folder)};
};

TEST_F(DosFiles, ReadSeekClosePositionsAndErrors) {
  Run([](Bus& bus) {
    uint16_t h = Open(bus, "data.bin");
    EXPECT_EQ(h, 3);  // after CON on 0-2
    // Steps build on the position left by the one before: 10 after the read, 15 after the seek, 70
    // for 30 before the end, 100 after a short read of 30. From there -256 gives -156, returned as
    // FFFF:FF64 in DX:AX, so a position before the start is no error. Offset 1:0002 then sets
    // 65538.
    struct Step {
      Call call;
      bool carry;
      uint16_t ax, dx;
      const char* data;  // read steps: the bytes at 0x200
    } steps[] = {
        {{.ax = 0x3F00, .bx = h, .cx = 10, .dx = 0x200}, false, 10, 0, "ABCDEFGHIJ"},
        {{.ax = 0x4201, .bx = h, .cx = 0, .dx = 5}, false, 15, 0, nullptr},
        {{.ax = 0x4202, .bx = h, .cx = 0xFFFF, .dx = uint16_t(-30)}, false, 70, 0, nullptr},
        {{.ax = 0x3F00, .bx = h, .cx = 100, .dx = 0x200}, false, 30, 0, "STUVWXYZAB"},
        {{.ax = 0x3F00, .bx = h, .cx = 100, .dx = 0x200}, false, 0, 0, nullptr},
        {{.ax = 0x4201, .bx = h, .cx = 0xFFFF, .dx = 0xFF00}, false, 0xFF64, 0xFFFF, nullptr},
        {{.ax = 0x4200, .bx = h, .cx = 1, .dx = 2}, false, 2, 1, nullptr},
        {{.ax = 0x4203, .bx = h}, true, 1, 1, nullptr},
        {{.ax = 0x4400, .bx = h}, false, 0x42, 0x42, nullptr},
        {{.ax = 0x4400, .bx = 1}, false, 0x80D3, 0x80D3, nullptr},
        {{.ax = 0x4000, .bx = h, .cx = 1, .dx = 0x200}, true, 5, 0x80D3, nullptr},
        {{.ax = 0x3E00, .bx = h}, false, 0x3E00, 0x80D3, nullptr},
        {{.ax = 0x3E00, .bx = h}, true, 6, 0x80D3, nullptr},
        {{.ax = 0x3F00, .bx = h, .cx = 1}, true, 6, 0x80D3, nullptr},
        {{.ax = 0x4200, .bx = 19}, true, 6, 0x80D3, nullptr},
        {{.ax = 0x4400, .bx = 200}, true, 6, 0x80D3, nullptr},
    };
    int i = 0;
    for (const Step& s : steps) {
      Call call = s.call;
      if (!call.dx && s.carry) call.dx = 0x200;
      Result r = Int21(bus, call);
      EXPECT_EQ(r.carry(), s.carry) << "step " << i;
      EXPECT_EQ(r.regs.ax, s.ax) << "step " << i;
      uint8_t function = uint8_t(call.ax >> 8);
      // DX is compared only for successful calls that return something in it: seek, the high half
      // of the position, and device information. The values listed for other steps are not
      // checked.
      if (!s.carry && (function == 0x42 || function == 0x44)) {
        EXPECT_EQ(r.regs.dx, s.dx) << "step " << i;
      }
      if (s.data) {
        EXPECT_EQ(Get(bus, 0x200, 10), s.data) << "step " << i;
      }
      ++i;
    }
  });
}

TEST_F(DosFiles, OpenErrorsAndTheHandleLimit) {
  folder.Write("sub/x.txt", "x");
  // Only regular files open; a named pipe is refused at once, for any access.
  ASSERT_EQ(mkfifo((folder.path() + "/pipe").c_str(), 0644), 0);
  // Run from the shell, the pipe gives -5, the same access error negated. Opening it on the host
  // for reading could wait for a writer, so a refusal has to come without that wait.
  ASSERT_EQ(mkfifo((folder.path() + "/PIPE.EXE").c_str(), 0644), 0);
  EXPECT_EQ(machine.RunProgram("PIPE.EXE", ""), -5);
  Run([](Bus& bus) {
    // The errors tell the causes apart: 2 no such file, 3 no such path or drive, 12 an invalid
    // access code, 5 access denied. A path that climbs above the root counts as a missing path.
    struct {
      const char* name;
      uint8_t access;
      uint16_t error;
    } cases[] = {
        {"missing.bin", 0, 2}, {"nodir\\x.txt", 0, 3}, {"X:\\data.bin", 0, 3},
        {"data.bin", 3, 12},   {"sub", 0, 5},          {"..\\data.bin", 0, 3},
        {"pipe", 0, 5},        {"pipe", 1, 5},         {"pipe", 2, 5},
    };
    for (const auto& c : cases) {
      Result r = Int21(bus, {.ax = uint16_t(0x3D00 | c.access), .dx = Put(bus, 0, c.name)});
      EXPECT_TRUE(r.carry()) << c.name;
      EXPECT_EQ(r.regs.ax, c.error) << c.name;
    }
    // 20 handles per process: 3-19 after CON.
    for (uint16_t expected = 3; expected < 20; ++expected)
      EXPECT_EQ(Open(bus, "DATA.BIN"), expected);
    Result full = Int21(bus, {.ax = 0x3D00, .dx = Put(bus, 0, "DATA.BIN")});
    EXPECT_TRUE(full.carry());
    EXPECT_EQ(full.regs.ax, 4);
    // A freed slot in the middle is handed out again, as DOS gives the lowest free handle.
    Int21(bus, {.ax = 0x3E00, .bx = 7});
    EXPECT_EQ(Open(bus, "DATA.BIN"), 7);
  });
}

TEST_F(DosFiles, WritingClearsTheNotWrittenBitAndReachesTheHostFile) {
  Run([](Bus& bus) {
    uint16_t h = Open(bus, "DATA.BIN", 2);
    // 0x42 is drive number 2, C:, plus bit 0x40 for not yet written; after the write only the 2 is
    // left.
    EXPECT_EQ(Int21(bus, {.ax = 0x4400, .bx = h}).regs.dx, 0x42);
    Put(bus, 0x200, "xyz");
    Result w = Int21(bus, {.ax = 0x4000, .bx = h, .cx = 3, .dx = 0x200});
    EXPECT_FALSE(w.carry());
    EXPECT_EQ(w.regs.ax, 3);
    EXPECT_EQ(Int21(bus, {.ax = 0x4400, .bx = h}).regs.ax, 0x02);
    Int21(bus, {.ax = 0x4000, .bx = h, .cx = 0});  // a zero-length write ends the file here
    Int21(bus, {.ax = 0x3E00, .bx = h});
  });
  std::ifstream in(folder.path() + "/Data.Bin", std::ios::binary);
  // Of the 100 bytes only 3 remain, because the zero-length write cut the file at position 3.
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "xyz");
}

TEST_F(DosFiles, AttributesDirectoriesAndCurrentDrive) {
  folder.Write("Dir/t13.dat", "x");
  Run([](Bus& bus) {
    Result attr = Int21(bus, {.ax = 0x4300, .dx = Put(bus, 0, "DATA.BIN")});
    EXPECT_FALSE(attr.carry());
    EXPECT_EQ(attr.regs.cx, 0x20);
    EXPECT_EQ(Int21(bus, {.ax = 0x4300, .dx = Put(bus, 0, "none")}).regs.ax, 2);
    EXPECT_EQ(Int21(bus, {.ax = 0x1900}).regs.al(), 2);
    EXPECT_TRUE(Int21(bus, {.ax = 0x3B00, .dx = Put(bus, 0, "nodir")}).carry());
    // The calls after this one depend on it: T13.DAT is found without a folder in its name because
    // DIR is now current.
    EXPECT_FALSE(Int21(bus, {.ax = 0x3B00, .dx = Put(bus, 0, "dir")}).carry());
    EXPECT_FALSE(Int21(bus, {.ax = 0x4700, .dx = 0, .si = 0x100}).carry());
    // The answer has neither drive nor leading backslash, and is in capitals although the host's
    // folder is "Dir".
    EXPECT_EQ(GetAsciiz(bus, bus.regs().ds, 0x100), "DIR");
    Result truename = Int21(bus, {.ax = 0x6000, .si = Put(bus, 0, "t13.dat"), .di = 0x100});
    EXPECT_EQ(GetAsciiz(bus, truename.regs.es, 0x100), "C:\\DIR\\T13.DAT");
    uint16_t h = Open(bus, "T13.DAT");
    EXPECT_EQ(h, 3);
    // Drive 5 is E:, which does not exist here, hence error 15; the 0 used above means the current
    // drive.
    EXPECT_EQ(Int21(bus, {.ax = 0x4700, .dx = 5, .si = 0x100}).regs.ax, 15);
  });
}

}  // namespace
}  // namespace tovek::dos_test
