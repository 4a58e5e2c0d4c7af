/*
 * Runs programs on the machine's DOS and checks how they start, nest and end. Most are host
 * functions registered under a DOS name; others are module files in the scratch folder that serves
 * as drive C:. RunProgram starts a program as the shell would, while Exec lets a running program
 * start a child through INT 21h. The programs note what they see in captured variables, which the
 * test compares after RunProgram has returned.
 */
#include <elf.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "machine/faults.h"
#include "tests/machine/dos/dos_test_support.h"

namespace tovek::dos_test {
namespace {

// EXEC 4B00h of `name` with the tail (count byte and text) placed at 0x380.
Result Exec(Bus& bus, const std::string& name, const std::string& tail) {
  // The parameter block lies at 0x300, clear of the name at offset 0 and the tail at 0x380. Its
  // first word stays 0, which tells DOS to hand the child a copy of the parent's environment.
  uint16_t data = Data();
  uint8_t* block = bus.Linear(data, 0x300);
  std::fill(block, block + 14, 0);
  // Far pointer to the tail, low byte first: offset 0x0380, then the data segment.
  block[2] = 0x80;
  block[3] = 0x03;
  block[4] = uint8_t(data);
  block[5] = uint8_t(data >> 8);
  uint8_t* t = bus.Linear(data, 0x380);
  // The count leaves out the closing carriage return, and being one byte it limits the tail's
  // length.
  t[0] = uint8_t(tail.size());
  std::copy(tail.begin(), tail.end(), t + 1);
  t[1 + tail.size()] = '\r';
  return Int21(bus, {.ax = 0x4B00, .bx = 0x300, .dx = Put(bus, 0, name)});
}

std::string PspTail(Bus& bus) {
  uint16_t psp = Psp();
  const uint8_t* t = bus.Linear(psp, 0x80);
  // Two more than the count, for the count byte itself and the carriage return: " a b" comes back
  // as 6 bytes.
  return std::string(reinterpret_cast<const char*>(t), t[0] + 2u);
}

class DosExec : public ::testing::Test {
 protected:
  DosExec() {
    std::string bytes;
    // Byte n holds the value n, so a byte read tells the file position it came from.
    for (int i = 0; i < 64; ++i) bytes += char(i);
    folder.Write("data.bin", bytes);
    folder.Write("JUNK.EXE", "MZ not a module");
  }
  MachineConfig Config() {
    MachineConfig config = ConfigFor(folder);
    config.environment = {"PATH=C:\\", "BLASTER=A220 I5 D1"};
    return config;
  }
  // Must be declared before the machine, whose initializer calls Config() and reads the folder.
  ScratchFolder folder;
  Machine machine{Config()};
};

TEST_F(DosExec, ChildSharesInheritedPositionsGetsTheTailAndReturnsItsCode) {
  std::string childTail, childEnv;
  uint16_t childRead = 0, hiddenError = 0;
  machine.dos().RegisterProgram(
      "CHILD.EXE", Program([&](Bus& bus) {
        childTail = PspTail(bus);
        uint16_t psp = Psp();
        // Offset 2Ch of the PSP holds the segment of the program's environment.
        uint16_t env = *reinterpret_cast<uint16_t*>(bus.Linear(psp, 0x2C));
        // Takes a fixed 64 bytes, since the block has zeros inside and would be cut at the first
        // one if read as a C string.
        childEnv.assign(reinterpret_cast<const char*>(bus.Linear(env, 0)), 64);
        childRead = Int21(bus, {.ax = 0x3F00, .bx = 3, .cx = 10, .dx = 0x200}).regs.ax;
        EXPECT_EQ(Get(bus, 0x200, 1), std::string(1, char(10)));
        Result hidden = Int21(bus, {.ax = 0x3F00, .bx = 4, .cx = 1, .dx = 0x200});
        hiddenError = hidden.carry() ? hidden.regs.ax : 0;
        Int21(bus, {.ax = 0x3E00, .bx = 3});  // closes the child's reference only
        Int21(bus, {.ax = 0x4C07});
      }),
      kSmallProgram);
  std::string parentTail;
  machine.dos().RegisterProgram(
      "PARENT.EXE", Program([&](Bus& bus) {
        parentTail = PspTail(bus);
        EXPECT_EQ(Int21(bus, {.ax = 0x3D00, .dx = Put(bus, 0, "data.bin")}).regs.ax, 3);
        // Bit 7 of the access byte keeps this handle from being inherited, so the child gets error
        // 6 for handle 4.
        EXPECT_EQ(Int21(bus, {.ax = 0x3D80, .dx = Put(bus, 0, "data.bin")}).regs.ax, 4);
        EXPECT_EQ(Int21(bus, {.ax = 0x3F00, .bx = 3, .cx = 10, .dx = 0x200}).regs.ax, 10);
        Result exec = Exec(bus, "child.exe", " one  two");
        EXPECT_FALSE(exec.carry());
        EXPECT_EQ(Int21(bus, {.ax = 0x4D00}).regs.ax, 0x0007);
        // A seek by 0 from the current position reports that position: 10 bytes read here and 10
        // by the child make 20, as both handles share one position.
        Result at = Int21(bus, {.ax = 0x4201, .bx = 3});
        EXPECT_EQ(at.regs.ax, 20);
        EXPECT_EQ(Int21(bus, {.ax = 0x4201, .bx = 4}).regs.ax, 0);
        // The parent's registers come back as they were before the EXEC.
        EXPECT_EQ(Psp(), Int21(bus, {.ax = 0x6200}).regs.bx);
      }),
      kSmallProgram);

  EXPECT_EQ(machine.RunProgram("PARENT.EXE", " a b"), 0);
  EXPECT_EQ(parentTail, std::string("\x04 a b\r"));
  EXPECT_EQ(childTail, std::string("\x09 one  two\r"));
  EXPECT_EQ(childRead, 10);
  EXPECT_EQ(hiddenError, 6);
  // The length is given because of the embedded zeros: 9 bytes for PATH, 19 for BLASTER, 1 zero
  // ending the list, the word 1, then 12 for the program's full path.
  std::string expectedEnv("PATH=C:\\\0BLASTER=A220 I5 D1\0\0\x01\0C:\\CHILD.EXE\0", 43);
  EXPECT_EQ(childEnv.substr(0, expectedEnv.size()), expectedEnv);
}

TEST_F(DosExec, FailedExecsChangeNothing) {
  struct {
    const char* name;
    uint16_t error;
  } cases[] = {{"MISSING.EXE", 2}, {"NODIR\\X.EXE", 3}, {"JUNK.EXE", 11}, {"HUGE.EXE", 8}};
  // Its header asks for more memory than there is, so EXEC must refuse with error 8 before the
  // body runs.
  machine.dos().RegisterProgram("HUGE.EXE", Program([](Bus&) { ADD_FAILURE() << "ran"; }),
                                ProgramHeader{0x100, 0x800, 0xA000, 0xA000});
  machine.dos().RegisterProgram(
      "PARENT.EXE", Program([&](Bus& bus) {
        uint16_t before = machine.dos().conventionalMemory().LargestFree();
        for (const auto& c : cases) {
          Result r = Exec(bus, c.name, "");
          EXPECT_TRUE(r.carry()) << c.name;
          EXPECT_EQ(r.regs.ax, c.error) << c.name;
          EXPECT_EQ(machine.dos().conventionalMemory().LargestFree(), before) << c.name;
        }
        // Handle 3 is still the first free one, so no refused EXEC has left a file open in the
        // parent.
        EXPECT_EQ(Int21(bus, {.ax = 0x3D00, .dx = Put(bus, 0, "data.bin")}).regs.ax, 3);
      }),
      kSmallProgram);
  EXPECT_EQ(machine.RunProgram("PARENT.EXE", ""), 0);
  // From the shell's side a refusal is the DOS error negated, which keeps it apart from exit codes
  // of 0 to 255.
  EXPECT_EQ(machine.RunProgram("MISSING.EXE", ""), -2);
  EXPECT_EQ(machine.RunProgram("JUNK.EXE", ""), -11);
}

TEST_F(DosExec, EveryWayOfEndingGivesItsCodeAndTheLastLine) {
  std::vector<std::string> ends;
  machine.dos().SetExitObserver(
      [&](const std::string& program, uint8_t code, const std::string& line) {
        ends.push_back(program + " " + std::to_string(code) + " [" + line + "]");
      });
  machine.dos().RegisterProgram("RETURNS.EXE", Program([](Bus&) {}), kSmallProgram);
  machine.dos().RegisterProgram(
      "FATAL.EXE", Program([](Bus& bus) {
        Int21(bus, {.ax = 0x0900, .dx = Put(bus, 0, "first\r\nNo hay memoria suficiente\r\n$")});
        // Function 4Ch does not come back to its caller; the failure after it fires if it ever
        // does.
        Int21(bus, {.ax = 0x4CFF});
        ADD_FAILURE() << "still running";
      }),
      kSmallProgram);
  machine.dos().RegisterProgram("INT20.EXE", Program([](Bus& bus) {
                                  Int21(bus, {.ax = 0x0200, .dx = 'x'});
                                  bus.Interrupt(0x20);
                                }),
                                kSmallProgram);
  EXPECT_EQ(machine.RunProgram("RETURNS.EXE", ""), 0);
  EXPECT_EQ(machine.RunProgram("FATAL.EXE", ""), 255);
  EXPECT_EQ(machine.RunProgram("INT20.EXE", ""), 0);
  // The line reported is the last one with text, whether a line end follows it or, as for "x",
  // not. It starts empty for each program: INT20.EXE does not show FATAL.EXE's message.
  EXPECT_EQ(ends, (std::vector<std::string>{"C:\\RETURNS.EXE 0 []",
                                            "C:\\FATAL.EXE 255 [No hay memoria suficiente]",
                                            "C:\\INT20.EXE 0 [x]"}));
}

TEST_F(DosExec, AModuleFileInDriveCIsLoadedByItsDosName) {
  const std::string module = TOVEK_TEST_DIST_DIR "/DOSPROBE.EXE";
  std::filesystem::copy_file(module, folder.path() + "/Probe.Exe");
  std::string out;
  machine.dos().SetConsoleSink([&](uint8_t c) { out += char(c); });
  EXPECT_EQ(machine.RunProgram("PROBE.EXE", " 3"), 3);
  EXPECT_EQ(out, "probe 3\r\n");
}

// Places inside a module where a cut leaves the loader less than its headers
// promise: the file header, the segment table, each loaded segment's start,
// middle and last byte, the section table and the last byte of the file.
std::vector<size_t> CutOffsets(const std::string& module) {
  Elf64_Ehdr header;
  std::memcpy(&header, module.data(), sizeof header);
  // An empty file, the first 4 bytes, a file header short by one byte, and a cut 8 bytes into the
  // segment table.
  std::vector<size_t> cuts = {0, 4, sizeof header - 1, size_t(header.e_phoff) + 8};
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    std::memcpy(&segment, module.data() + header.e_phoff + size_t(i) * sizeof segment,
                sizeof segment);
    // A segment without bytes in the file loses nothing by a cut.
    if (segment.p_type != PT_LOAD || segment.p_filesz == 0) continue;
    // The cut is the length kept: a segment of 0x200 bytes at 0x1000 gives 0x1001, 0x1100 and
    // 0x11FF, leaving its first byte, its first half, and all but its last byte.
    for (uint64_t at : {segment.p_offset + 1, segment.p_offset + segment.p_filesz / 2,
                        segment.p_offset + segment.p_filesz - 1})
      cuts.push_back(size_t(at));
  }
  cuts.push_back(size_t(header.e_shoff) + 8);
  cuts.push_back(module.size() - 1);
  return cuts;
}

TEST_F(DosExec, ACutModuleIsNotAProgramModuleForTheShellAndForExec) {
  std::ifstream in(TOVEK_TEST_DIST_DIR "/DOSPROBE.EXE", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string module = bytes.str();
  const std::vector<size_t> cuts = CutOffsets(module);
  std::vector<uint16_t> execErrors;
  // Only registered here; it must run after the loop below, which writes the files it tries. A cut
  // that loaded would be noted as 0 and fail the comparison with 11.
  machine.dos().RegisterProgram("PARENT.EXE", Program([&](Bus& bus) {
                                  for (size_t i = 0; i < cuts.size(); ++i) {
                                    Result r = Exec(bus, "CUT" + std::to_string(i) + ".EXE", "");
                                    execErrors.push_back(r.carry() ? r.regs.ax : 0);
                                  }
                                }),
                                kSmallProgram);
  for (size_t i = 0; i < cuts.size(); ++i) {
    folder.Write("CUT" + std::to_string(i) + ".EXE", module.substr(0, cuts[i]));
    EXPECT_EQ(machine.RunProgram("CUT" + std::to_string(i) + ".EXE", ""), -11) << cuts[i];
  }
  EXPECT_EQ(machine.RunProgram("PARENT.EXE", ""), 0);
  EXPECT_EQ(execErrors, std::vector<uint16_t>(cuts.size(), 11));
  // The whole file still runs.
  folder.Write("WHOLE.EXE", module);
  EXPECT_EQ(machine.RunProgram("WHOLE.EXE", " 5"), 5);
}

TEST_F(DosExec, AFaultInAChildLeavesTheMachineConsistent) {
  machine.dos().RegisterProgram("BAD.EXE", Program([](Bus& bus) {
                                  bus.CallFar(Data(), 0);  // zeros: not code
                                }),
                                kSmallProgram);
  machine.dos().RegisterProgram("PARENT.EXE", Program([](Bus& bus) { Exec(bus, "BAD.EXE", ""); }),
                                kSmallProgram);
  machine.dos().RegisterProgram("OK.EXE", Program([](Bus&) {}), kSmallProgram);
  // One program has run to its end before the PSP and free memory are noted, so both describe the
  // machine between programs.
  machine.RunProgram("OK.EXE", "");
  uint16_t shell = machine.dos().CurrentPsp();
  uint16_t free = machine.dos().conventionalMemory().LargestFree();
  try {
    // The fault passes through two nested programs, BAD.EXE and the parent waiting in EXEC, and
    // both must be undone for the checks below to hold.
    machine.RunProgram("PARENT.EXE", "");
    FAIL() << "no fault";
  } catch (const MachineFault& fault) {
    EXPECT_EQ(std::string(fault.what()).rfind("invalid opcode at ", 0), 0u) << fault.what();
    // Named by the program whose memory the bytes lie in.
    const std::string what = fault.what();
    EXPECT_EQ(what.substr(what.size() - 11), " in BAD.EXE") << what;
  }
  EXPECT_EQ(machine.dos().CurrentPsp(), shell);
  EXPECT_EQ(machine.dos().conventionalMemory().LargestFree(), free);
  EXPECT_EQ(machine.RunProgram("OK.EXE", ""), 0);
}

}  // namespace
}  // namespace tovek::dos_test
