// DOS: INT 21h over drive C:, memory, processes and program modules.
//
// Drive C: is one host folder; the current directory starts at its root. The
// conventional memory is a chain of memory control blocks in machine memory,
// and every process (PSP, environment, program image) lives in blocks of it.
// DOS's own tables (open files, the process list) are host data.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "machine/bus.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "machine/dos_path.h"
#include "machine/dos_program_loader.h"

namespace tovek {

class Machine;

class Dos {
 public:
  explicit Dos(Machine& machine);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // The most an environment block may hold, as on DOS: 32 KB.
  static constexpr uint32_t kMaxEnvironmentBytes = 0x8000;
  // Whether the shell's environment made of `entries` ("NAME=value") fits.
  static bool EnvironmentFits(const std::vector<std::string>& entries);

  // Runs a program from drive C: as the shell would, with the command tail as
  // typed after its name (" a b"); returns its exit code, or minus the DOS
  // error code when it cannot be started (-2: no such program).
  int RunFromShell(const std::string& name, const std::string& tail);

  // Every byte written to CON (handles 0-2 and the character functions).
  void SetConsoleSink(std::function<void(uint8_t)> sink) { consoleSink_ = std::move(sink); }
  // Each process that ends: its program name, exit code and the last line it
  // wrote to CON.
  using ExitObserver =
      std::function<void(const std::string& program, uint8_t code, const std::string& lastLine)>;
  void SetExitObserver(ExitObserver observer) { exitObserver_ = std::move(observer); }
  // A program served from the host process instead of a module file in C:
  // (the tests' programs).
  void RegisterProgram(const std::string& dosName, std::function<void(Bus&)> entry,
                       ProgramHeader header);

  DosMemory& conventionalMemory() { return memory_; }
  uint16_t CurrentPsp() const;

  // What the byte at `linear` belongs to, as a fault names it: the file that a
  // read put it there from ("GUS.DRV"), else the program whose memory holds it
  // ("TOVEK.OVL"); empty outside every process's memory.
  std::string WhatLiesAt(uint32_t linear) const;
  // The same as a fault puts it after its address: " in GUS.DRV", or " in
  // GUS.DRV, past the end of what was read from it (10 bytes)" for a byte of
  // a read's buffer that a short file left as it was; empty when DOS knows
  // nothing.
  std::string PlaceOf(uint32_t linear) const;
  // The file name of the program that runs now ("TOVEK.OVL"); empty before
  // the shell has started one.
  std::string RunningProgram() const;
  // Why the latest EXEC failed, in words ("not a program module (cut short:
  // ...)"); empty after one that succeeded.
  const std::string& execRefusal() const { return execRefusal_; }

  // An open (INT 21h 3Dh) as a program issues it, whoever serves it: one that a
  // program's own INT 21h handler answers without reaching DOS (the launcher's
  // archive) is traced as DOS traces its own opens, with the program whose
  // handler served it. Called by the CPU around the interrupt.
  struct OpenSeen {
    std::string name;
    uint64_t dosOpens = 0;
  };
  OpenSeen BeforeOpen() const;
  void AfterOpen(const OpenSeen& before);

 private:
  struct Process {
    uint16_t psp = 0;
    std::string program;  // canonical name
    uint16_t nextStub = 0;
    uint16_t stubLimit = 0;  // 0: no stub area of its own (the shell)
    std::string line;        // CON output since the last line end
    std::string lastLine;
    Registers parentRegisters;  // the parent as it called EXEC
  };

  // INT 21h and the groups of its functions.
  void Int21();
  bool ConsoleCall(uint8_t function);
  bool FileCall(uint8_t function);
  bool ProcessCall(uint8_t function);
  void OpenCall();
  void ReadCall();
  void WriteCall();
  void SeekCall();
  void AttributesCall();
  void DeviceInfoCall();
  void TrueNameCall();
  void ExecCall();

  // Results through the caller's saved FLAGS, which the handler's IRET pops.
  void SetCallerFlag(uint16_t mask, bool on);
  void Succeed();
  void Fail(uint16_t error);

  void ConsoleOut(uint8_t character);
  int WaitForKey();
  std::string ReadAsciiz(uint16_t seg, uint16_t off, size_t max) const;
  void CopyToMachine(uint16_t seg, uint16_t off, const uint8_t* data, size_t n);
  void CopyFromMachine(uint16_t seg, uint16_t off, uint8_t* data, size_t n) const;

  // The handle table of the current process.
  uint8_t* HandleSlot(uint16_t handle);
  OpenFile* FileOf(uint16_t handle, int* index = nullptr);

  // Processes.
  void CreateShell();
  uint16_t Exec(const std::string& name, uint16_t environmentSource, FarPtr tail, FarPtr fcb1,
                FarPtr fcb2);
  DosMemory::Result CreateEnvironment(uint16_t source, const std::string& program);
  void BuildPsp(uint16_t psp, uint16_t parent, uint16_t environment, uint16_t blockEnd);
  void InheritHandles(uint16_t parent, uint16_t child);
  void EndProcess(uint8_t code, bool report);
  uint16_t RefuseExec(uint16_t error, const std::string& why = {});
  // A read of `asked` bytes to `start` that placed `bytes` of `file` there.
  void NoteRead(uint32_t start, uint32_t asked, uint32_t bytes, const std::string& file);
  struct ReadRecord {
    uint32_t end;        // past the bytes placed
    uint32_t bufferEnd;  // past the bytes asked for
    uint32_t asked;
    std::string file;
  };
  const ReadRecord* ReadHolding(uint32_t linear, uint16_t mcb) const;
  FarPtr PlaceProgramStub();

  Machine& machine_;
  DosMemory memory_;
  FileTable files_;
  ProgramLoader loader_;
  std::vector<Process> processes_;
  DosDirectory currentDirectory_;
  uint8_t lastExitCode_ = 0;
  std::string pendingConsoleInput_;
  std::function<void(uint8_t)> consoleSink_;
  ExitObserver exitObserver_;
  std::string execRefusal_;
  uint64_t dosOpens_ = 0;  // opens that reached DOS itself
  // Where reads put the bytes of which file: start -> (end, canonical name).
  std::map<uint32_t, ReadRecord> reads_;
};

}  // namespace tovek
