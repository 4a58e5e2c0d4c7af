// Processes: the shell, EXEC of program modules, termination, and the calls on
// conventional memory that processes own blocks of.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "machine/dos.h"
#include "machine/dos_error.h"
#include "machine/faults.h"
#include "machine/machine.h"

namespace tovek {

namespace {

constexpr uint16_t kPspParagraphs = 0x10;
constexpr uint16_t kHandleCount = 20;
// Twenty one-byte entries fill 18h to 2Bh, so the table ends just before the environment word at
// 2Ch.
constexpr uint16_t kHandleTableOffset = 0x18;
constexpr uint16_t kStubAreaBytes = 0x400;
constexpr uint16_t kStubBytes = 4;
constexpr uint16_t kShellStackBytes = 0x100;
constexpr char kShellName[] = "C:\\COMMAND.COM";

uint16_t Paragraphs(uint32_t bytes) {
  return uint16_t((bytes + 15) / 16);
}

// "C:\DIR\TOVEK.EXE" -> "TOVEK.EXE", as faults and traces name programs and files.
std::string BaseName(const std::string& name) {
  // Without a backslash rfind gives npos, npos + 1 wraps to 0, and the whole name comes back.
  return name.substr(name.rfind('\\') + 1);
}

// "C:\DIR\TOVEK.EXE" -> "TOVEK", as memory blocks are named.
std::string BlockName(const std::string& program) {
  std::string base = program.substr(program.rfind('\\') + 1);
  return base.substr(0, base.find('.'));
}

}  // namespace

// Hands out four-byte callback slots from the start of the running program's image, or a BIOS stub
// when no process has a stub area to give. The slot at offset 0 belongs to the entry stub that
// Exec writes, so a full 400h-byte area leaves 255 slots, the last at 3FCh.
FarPtr Dos::PlaceProgramStub() {
  Cpu& cpu = machine_.cpu();
  if (processes_.empty() || processes_.back().stubLimit == 0) return cpu.PlaceBiosStub(0);
  Process& p = processes_.back();
  if (p.nextStub + kStubBytes > p.stubLimit)
    throw MachineFault("callback area of " + p.program + " is full");
  FarPtr at{uint16_t(p.psp + kPspParagraphs), p.nextStub};
  p.nextStub = uint16_t(p.nextStub + kStubBytes);
  return at;
}

// Each entry counts with its NUL; the strict comparison keeps a byte for the NUL that closes the
// list.
bool Dos::EnvironmentFits(const std::vector<std::string>& entries) {
  size_t bytes = 0;
  for (const std::string& entry : entries) bytes += entry.size() + 1;
  return bytes < kMaxEnvironmentBytes;
}

// Builds the strings, an empty string, a count word of 1 and the program's full name. A source of
// 0 takes the strings from the machine's configuration, any other is the segment to copy them
// from. The block belongs to the current process until the caller knows the new one's segment and
// passes it on.
DosMemory::Result Dos::CreateEnvironment(uint16_t source, const std::string& program) {
  std::vector<uint8_t> block;
  const Memory& mem = machine_.memory();
  if (source != 0) {
    uint32_t at = 0;
    while (mem.Byte(LinearAddress(source, uint16_t(at))) != 0) {
      while (mem.Byte(LinearAddress(source, uint16_t(at))) != 0) {
        block.push_back(mem.Byte(LinearAddress(source, uint16_t(at))));
        if (++at >= Dos::kMaxEnvironmentBytes) return {dos_error::kBadEnvironment, 0, 0};
      }
      block.push_back(0);
      ++at;
    }
  } else {
    if (!EnvironmentFits(machine_.config().environment)) return {dos_error::kBadEnvironment, 0, 0};
    for (const std::string& entry : machine_.config().environment) {
      block.insert(block.end(), entry.begin(), entry.end());
      block.push_back(0);
    }
  }
  // An empty environment still ends with two NULs before the count word.
  if (block.empty()) block.push_back(0);
  block.push_back(0);
  block.push_back(1);
  block.push_back(0);
  block.insert(block.end(), program.begin(), program.end());
  block.push_back(0);
  DosMemory::Result result = memory_.Allocate(Paragraphs(uint32_t(block.size())), CurrentPsp());
  if (result.error) return result;
  CopyToMachine(result.segment, 0, block.data(), block.size());
  return result;
}

// Lays out a PSP with every handle closed and an empty tail. InheritHandles and Exec fill these in
// afterwards, so this has to come first.
void Dos::BuildPsp(uint16_t psp, uint16_t parent, uint16_t environment, uint16_t blockEnd) {
  Memory& mem = machine_.memory();
  auto at = [psp](uint16_t off) { return LinearAddress(psp, off); };
  for (uint16_t i = 0; i < 0x100; ++i) mem.SetByte(at(i), 0);
  mem.SetByte(at(0x00), 0xCD);  // INT 20h
  mem.SetByte(at(0x01), 0x20);
  mem.SetWord(at(0x02), blockEnd);
  // Saves vectors 22h to 24h at 0Ah, 0Eh and 12h. EndProcess restores them from here, so a handler
  // the program installs there does not outlive it.
  for (uint8_t n = 0x22; n <= 0x24; ++n) {
    FarPtr vector = mem.Vector(n);
    uint16_t off = uint16_t(0x0A + (n - 0x22) * 4);
    mem.SetWord(at(off), vector.off);
    mem.SetWord(at(uint16_t(off + 2)), vector.seg);
  }
  mem.SetWord(at(0x16), parent);
  for (uint16_t i = 0; i < kHandleCount; ++i)
    mem.SetByte(at(uint16_t(kHandleTableOffset + i)), 0xFF);
  mem.SetWord(at(0x2C), environment);
  // InheritHandles and EndProcess find the table through this size and the pointer at 34h, and so
  // follow a table that the program has moved.
  mem.SetWord(at(0x32), kHandleCount);
  mem.SetWord(at(0x34), kHandleTableOffset);
  mem.SetWord(at(0x36), psp);
  mem.SetDword(at(0x38), 0xFFFFFFFF);
  mem.SetByte(at(0x50), 0xCD);  // INT 21h, RETF
  mem.SetByte(at(0x51), 0x21);
  mem.SetByte(at(0x52), 0xCB);
  mem.SetByte(at(0x80), 0);
  mem.SetByte(at(0x81), '\r');
}

// Copies inheritable handles into the same slots of the child, so handle 1 stays handle 1. Both
// tables then name one OpenFile, and the added reference is the one the child's EndProcess gives
// back. Slots passed over keep FFh.
void Dos::InheritHandles(uint16_t parent, uint16_t child) {
  Memory& mem = machine_.memory();
  uint16_t parentSize = std::min(mem.Word(LinearAddress(parent, 0x32)), kHandleCount);
  FarPtr table{mem.Word(LinearAddress(parent, 0x36)), mem.Word(LinearAddress(parent, 0x34))};
  for (uint16_t i = 0; i < parentSize; ++i) {
    uint8_t index = mem.Byte(LinearAddress(table.seg, uint16_t(table.off + i)));
    OpenFile* file = files_.Get(index);
    if (index == 0xFF || !file || !file->inheritable) continue;
    files_.AddReference(index);
    mem.SetByte(LinearAddress(child, uint16_t(kHandleTableOffset + i)), index);
  }
}

// Sets up the root process, which is its own parent. Handles 0 to 2 share one console file, which
// needs a reference for each: the one from Add and two more.
void Dos::CreateShell() {
  DosMemory::Result env = CreateEnvironment(0, kShellName);
  if (env.error) throw MachineFault("no memory for the shell's environment");
  // Owner 0 would mark the block free before the shell exists to own it.
  memory_.SetOwner(env.segment, 0x0008);
  DosMemory::Result block = memory_.Allocate(kPspParagraphs + Paragraphs(kShellStackBytes), 0);
  if (block.error) throw MachineFault("no memory for the shell");
  uint16_t psp = block.segment;
  memory_.SetOwner(env.segment, psp);
  memory_.SetOwner(psp, psp);
  memory_.SetName(psp, "COMMAND");
  BuildPsp(psp, psp, env.segment, uint16_t(psp + memory_.BlockSize(psp)));
  OpenFile console;
  console.kind = FileKind::kConsole;
  console.access = 2;
  console.name = "C:\\CON";
  int index = files_.Add(console);
  for (uint16_t h = 0; h < 3; ++h) {
    if (h) files_.AddReference(index);
    machine_.memory().SetByte(LinearAddress(psp, uint16_t(kHandleTableOffset + h)), uint8_t(index));
  }
  Process shell;
  shell.psp = psp;
  shell.program = kShellName;
  processes_.push_back(shell);
}

// Creates the shell on first use, then runs one program under it to its end. The result is the
// exit code, or the DOS error negated: a missing file gives -2.
int Dos::RunFromShell(const std::string& name, const std::string& tail) {
  if (processes_.empty()) CreateShell();
  uint16_t psp = processes_.front().psp;
  Registers& r = machine_.cpu().regs();
  r = Registers{};
  r.cs = Cpu::kBiosSegment;
  r.ds = r.es = psp;
  r.ss = uint16_t(psp + kPspParagraphs);
  r.sp = kShellStackBytes;
  r.flags = 0x0202;
  // 126 characters from 81h reach FEh, which leaves FFh, the last byte of the PSP, for the
  // carriage return.
  std::string typed = tail.substr(0, 126);
  Memory& mem = machine_.memory();
  mem.SetByte(LinearAddress(psp, 0x80), uint8_t(typed.size()));
  CopyToMachine(psp, 0x81, reinterpret_cast<const uint8_t*>(typed.data()), typed.size());
  mem.SetByte(LinearAddress(psp, uint16_t(0x81 + typed.size())), '\r');
  uint16_t error = Exec(name, 0, {psp, 0x80}, {}, {});
  if (error) return -int(error);
  return lastExitCode_;
}

// Runs the program to its end inside this call; a ProcessExit thrown out of cpu.Run is the
// ordinary way back. Refusals are settled before the child joins processes_, and an environment
// already allocated is freed again. From cpu.Run on, EndProcess undoes the child on both ways out.
uint16_t Dos::Exec(const std::string& name, uint16_t environmentSource, FarPtr tail, FarPtr fcb1,
                   FarPtr fcb2) {
  CanonicalName canonical = Canonicalize(name, currentDirectory_);
  if (canonical.error) return RefuseExec(canonical.error);
  std::string program = canonical.text();
  const LoadableProgram* loadable = loader_.FindRegistered(program);
  LoadableProgram* module = nullptr;  // a module loaded from drive C:
  if (!loadable) {
    HostPath host = ResolveHostPath(machine_.config().driveC, canonical.components);
    if (host.error) return RefuseExec(host.error, host.why);
    if (!host.isRegularFile) return RefuseExec(dos_error::kAccessDenied);
    if (access(host.path.c_str(), R_OK) != 0)
      return RefuseExec(dos_error::kAccessDenied, "permission denied");
    std::string why;
    loadable = module = loader_.LoadModule(host.path, &why);
    if (!loadable) {
      machine_.trace().Write(machine_.Now(), "exec_refused", {{"program", program}, {"why", why}});
      return RefuseExec(dos_error::kBadFormat, why);
    }
  }
  const ProgramHeader header = loadable->header;
  // Callback slots lie inside the image, so a small image limits them: one paragraph gives 16
  // bytes, or four slots. An image of no paragraphs fails the test below, which wants room for the
  // entry stub and one more.
  uint16_t stubLimit = uint16_t(std::min<uint32_t>(kStubAreaBytes, header.imageParagraphs * 16u));
  if (stubLimit < 2 * kStubBytes) return RefuseExec(dos_error::kBadFormat);

  uint16_t parent = CurrentPsp();
  Memory& mem = machine_.memory();
  // A stack size of 0 stands for 64 KB, or 1000h paragraphs; SP then starts at 0 and the first
  // push wraps to the top of the segment.
  uint32_t stackParagraphs = header.stackBytes == 0 ? 0x1000 : Paragraphs(header.stackBytes);
  // An image of 200h paragraphs with 800h stack bytes gives 10h + 200h + 80h = 290h. The sum is 32
  // bits wide so that the test against FFFFh can see an overflow.
  uint32_t base = kPspParagraphs + uint32_t(header.imageParagraphs) + stackParagraphs;
  uint32_t least = base + header.minExtraParagraphs;
  uint32_t most = std::min<uint32_t>(base + header.maxExtraParagraphs, 0xFFFF);
  if (least > 0xFFFF) return RefuseExec(dos_error::kNotEnoughMemory);

  if (environmentSource == 0) environmentSource = mem.Word(LinearAddress(parent, 0x2C));
  // The environment is allocated first, because the program's block may take the largest free
  // block whole.
  DosMemory::Result env = CreateEnvironment(environmentSource, program);
  if (env.error) return RefuseExec(env.error);
  uint16_t largest = memory_.LargestFree();
  if (largest < least) {
    memory_.Free(env.segment);
    return RefuseExec(dos_error::kNotEnoughMemory);
  }
  // A program that needs 290h paragraphs and accepts up to 1290h gets 900h when that is the
  // largest free block.
  DosMemory::Result block = memory_.Allocate(uint16_t(std::min<uint32_t>(largest, most)), parent);
  if (block.error) {
    memory_.Free(env.segment);
    return RefuseExec(block.error);
  }
  execRefusal_.clear();
  uint16_t psp = block.segment;
  memory_.SetOwner(env.segment, psp);
  memory_.SetOwner(psp, psp);
  memory_.SetName(psp, BlockName(program).c_str());
  BuildPsp(psp, parent, env.segment, uint16_t(psp + memory_.BlockSize(psp)));
  InheritHandles(parent, psp);
  uint8_t count = std::min<uint8_t>(mem.Byte(LinearAddress(tail.seg, tail.off)), 126);
  std::string tailText;
  // Copies the count, the characters and the one byte behind them, where the carriage return
  // belongs. With 126 characters that byte lands at FFh, the end of the PSP.
  for (uint16_t i = 0; i < count + 2; ++i) {
    uint8_t c = mem.Byte(LinearAddress(tail.seg, uint16_t(tail.off + i)));
    mem.SetByte(LinearAddress(psp, uint16_t(0x80 + i)), i == 0 ? count : c);
    if (i > 0 && i <= count) tailText += char(c);
  }
  uint8_t fcb[20];
  // A null pointer leaves the zeros from BuildPsp. The two copies fill 5Ch to 6Bh and 6Ch to 7Fh,
  // and stop short of the tail at 80h.
  if (fcb1 != FarPtr{}) {
    CopyFromMachine(fcb1.seg, fcb1.off, fcb, 16);
    CopyToMachine(psp, 0x5C, fcb, 16);
  }
  if (fcb2 != FarPtr{}) {
    CopyFromMachine(fcb2.seg, fcb2.off, fcb, 20);
    CopyToMachine(psp, 0x6C, fcb, 20);
  }

  Cpu& cpu = machine_.cpu();
  Registers& r = cpu.regs();
  Process child;
  child.psp = psp;
  child.program = program;
  child.nextStub = kStubBytes;
  child.stubLimit = stubLimit;
  // Must be taken before the registers are cleared for the child, since EndProcess hands them back
  // to the parent.
  child.parentRegisters = r;
  processes_.push_back(child);
  machine_.trace().Write(machine_.Now(), "exec", {{"program", program}, {"tail", tailText}});

  auto entry = loadable->entry;
  uint16_t code = uint16_t(psp + kPspParagraphs);
  cpu.WriteStub({code, 0}, cpu.RegisterCallback(
                               [entry](Bus& bus) {
                                 entry(bus);
                                 throw ProcessExit{0};  // a main that returns ends with 0
                               },
                               CallbackReturn::kRetf));
  r = Registers{};
  r.cs = code;
  r.ip = 0;
  r.ds = r.es = psp;
  r.ss = uint16_t(code + header.imageParagraphs);
  r.sp = header.stackBytes;
  r.flags = 0x0202;
  uint8_t exitCode = 0;
  // While this is set, LoadModule gives a nested EXEC of the same file another load, so the two do
  // not share statics.
  if (module) module->running = true;
  try {
    cpu.Run();
  } catch (const ProcessExit& exit) {
    exitCode = exit.code;
  } catch (...) {
    // A fault or power-off also unwinds the child, but records no exit code, calls no observer and
    // travels on to the caller.
    if (module) module->running = false;
    EndProcess(0, false);
    throw;
  }
  if (module) module->running = false;
  EndProcess(exitCode, true);
  return 0;
}

uint16_t Dos::RefuseExec(uint16_t error, const std::string& why) {
  execRefusal_ = DosErrorText(error);
  if (!why.empty()) execRefusal_ += " (" + why + ")";
  return error;
}

std::string Dos::RunningProgram() const {
  if (processes_.size() < 2) return {};
  const std::string& program = processes_.back().program;
  return program.substr(program.rfind('\\') + 1);
}

// Looks at the last read that starts at or before the address. One candidate is enough because
// NoteRead keeps buffers from overlapping: with reads at 1000h and 2000h, address 1800h can only
// lie in the first.
const Dos::ReadRecord* Dos::ReadHolding(uint32_t linear, uint16_t mcb) const {
  auto read = reads_.upper_bound(linear);
  if (read == reads_.begin()) return nullptr;
  --read;
  // A read into the same block whose buffer holds the byte.
  if (linear < read->second.bufferEnd && read->first >= LinearAddress(uint16_t(mcb + 1), 0))
    return &read->second;
  return nullptr;
}

std::string Dos::WhatLiesAt(uint32_t linear) const {
  uint16_t mcb = 0, owner = 0;
  if (!memory_.BlockHolding(uint16_t(linear >> 4), &mcb, &owner) || owner == 0) return {};
  const ReadRecord* read = ReadHolding(linear, mcb);
  if (read && linear < read->end) return BaseName(read->file);
  for (const Process& p : processes_) {
    if (p.psp == owner) return BaseName(p.program);
  }
  return {};
}

std::string Dos::PlaceOf(uint32_t linear) const {
  uint16_t mcb = 0, owner = 0;
  if (memory_.BlockHolding(uint16_t(linear >> 4), &mcb, &owner) && owner != 0) {
    // A file shorter than the buffer it was read into: what lies past its
    // bytes is the file's fault, not the reader's.
    const ReadRecord* read = ReadHolding(linear, mcb);
    if (read && linear >= read->end) {
      // The subtraction in brackets recovers the buffer's start. A read of 200h bytes to 5000h
      // that got 80h has end 5080h and bufferEnd 5200h, so 5080h - 5000h gives 128 bytes.
      const uint32_t bytes = read->end - (read->bufferEnd - read->asked);
      return " in " + BaseName(read->file) + ", past the end of what was read from it (" +
             std::to_string(bytes) + (bytes == 1 ? " byte)" : " bytes)");
    }
  }
  std::string name = WhatLiesAt(linear);
  return name.empty() ? name : " in " + name;
}

// Records a read and drops older records whose buffers it overlaps, even in part. With buffers 100
// to 200 and 300 to 400 and a new one from 150 to 250, the step back reaches the first, which is
// erased, while the second stays.
void Dos::NoteRead(uint32_t start, uint32_t asked, uint32_t bytes, const std::string& file) {
  if (asked == 0) return;
  const uint32_t bufferEnd = start + asked;
  auto it = reads_.lower_bound(start);
  if (it != reads_.begin() && std::prev(it)->second.bufferEnd > start) --it;
  while (it != reads_.end() && it->first < bufferEnd) it = reads_.erase(it);
  reads_[start] = {start + bytes, bufferEnd, asked, file};
}

// Closes the handles and restores the vectors while the child still owns the PSP they are read
// from, then frees its memory and returns the registers to the parent. The process is copied out
// first because its entry is popped before the report.
void Dos::EndProcess(uint8_t code, bool report) {
  Process p = processes_.back();
  Memory& mem = machine_.memory();
  uint16_t size = std::min<uint16_t>(mem.Word(LinearAddress(p.psp, 0x32)), 0xFF);
  FarPtr table{mem.Word(LinearAddress(p.psp, 0x36)), mem.Word(LinearAddress(p.psp, 0x34))};
  for (uint16_t i = 0; i < size; ++i) {
    uint32_t at = LinearAddress(table.seg, uint16_t(table.off + i));
    uint8_t index = mem.Byte(at);
    if (index == 0xFF) continue;
    files_.Release(index);
    mem.SetByte(at, 0xFF);
  }
  for (uint8_t n = 0x22; n <= 0x24; ++n) {
    uint16_t off = uint16_t(0x0A + (n - 0x22) * 4);
    mem.SetVector(n, {mem.Word(LinearAddress(p.psp, uint16_t(off + 2))),
                      mem.Word(LinearAddress(p.psp, off))});
  }
  // Takes the program's block, its environment and what it allocated through 48h, since these
  // carry its PSP as owner.
  memory_.FreeOwnedBy(p.psp);
  processes_.pop_back();
  machine_.cpu().regs() = p.parentRegisters;
  if (!report) return;
  lastExitCode_ = code;
  machine_.trace().Write(machine_.Now(), "exit", {{"program", p.program}, {"code", int64_t(code)}});
  if (exitObserver_) exitObserver_(p.program, code, p.line.empty() ? p.lastLine : p.line);
}

// Reads the parameter block at ES:BX: the environment segment at 0, then far pointers to the tail
// at 2 and the FCBs at 6 and 10. When Exec has run a child, r holds the caller's registers again,
// so Succeed reports to the right program.
void Dos::ExecCall() {
  Registers& r = machine_.cpu().regs();
  if (r.al() != 0) return Fail(dos_error::kInvalidFunction);
  const Memory& mem = machine_.memory();
  std::string name = ReadAsciiz(r.ds, r.dx, 128);
  auto word = [&](uint16_t off) { return mem.Word(LinearAddress(r.es, uint16_t(r.bx + off))); };
  uint16_t environment = word(0);
  FarPtr tail{word(4), word(2)};
  FarPtr fcb1{word(8), word(6)};
  FarPtr fcb2{word(12), word(10)};
  uint16_t error = Exec(name, environment, tail, fcb1, fcb2);
  if (error) {
    // The program that asked may say nothing of it (the launcher goes on as
    // if the demo had run): the user hears of it from the host.
    machine_.Notice(name + " could not be started: " + execRefusal_);
    return Fail(error);
  }
  Succeed();
}

// Returns false for a function not handled here. The terminating calls do not return at all: their
// ProcessExit unwinds to the Exec that started the program.
bool Dos::ProcessCall(uint8_t function) {
  Registers& r = machine_.cpu().regs();
  switch (function) {
    case 0x00:
      throw ProcessExit{0};
    case 0x4C:
      throw ProcessExit{r.al()};
    case 0x4D:
      r.ax = lastExitCode_;
      return true;
    case 0x4B:
      ExecCall();
      return true;
    case 0x51:
    case 0x62:
      r.bx = CurrentPsp();
      return true;
    case 0x48: {
      DosMemory::Result result = memory_.Allocate(r.bx, CurrentPsp());
      if (result.error) {
        Fail(result.error);
        // BX is replaced only when memory is short, where it tells the program the largest size it
        // could ask for instead.
        if (result.error == dos_error::kNotEnoughMemory) r.bx = result.largest;
        return true;
      }
      r.ax = result.segment;
      Succeed();
      return true;
    }
    case 0x49:
      if (uint16_t error = memory_.Free(r.es)) {
        Fail(error);
      } else {
        Succeed();
      }
      return true;
    case 0x4A: {
      DosMemory::Result result = memory_.Resize(r.es, r.bx);
      if (result.error) {
        Fail(result.error);
        if (result.error == dos_error::kNotEnoughMemory) r.bx = result.largest;
        return true;
      }
      Succeed();
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tovek
