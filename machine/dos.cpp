/*
 * Answers the DOS software interrupts of the running program, above all int 21h. The stub on the
 * vector leads to Int21, which offers the function in AH to the console, file and process groups
 * in turn and handles a few leftovers itself. A file handle is resolved in two steps: the
 * process's handle table in machine memory holds an index into files_, and that entry holds the
 * host descriptor. Results go back in the registers, but flags must be changed in the image on the
 * caller's stack, because the stub's return reloads them from there.
 */
#include "machine/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "machine/faults.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/vga.h"

namespace tovek {

namespace {

// A byte in a process's handle table with this value marks the handle as unused.
constexpr uint8_t kFreeHandle = 0xFF;
constexpr uint8_t kDriveC = 2;  // 0 = A:
constexpr uint16_t kConsoleDeviceInfo = 0x80D3;
constexpr uint16_t kNullDeviceInfo = 0x8084;
constexpr uint16_t kNotWrittenBit = 0x40;
constexpr uint8_t kAttributeReadOnly = 0x01;
constexpr uint8_t kAttributeDirectory = 0x10;
constexpr uint8_t kAttributeArchive = 0x20;
constexpr size_t kMaxPathInput = 128;

// A kilobyte is 64 paragraphs of 16 bytes, so 640 KB gives 0xA000. The result stays between 64 KB
// and the start of graphics memory: 32 KB gives 0x800 and is raised to 0x1000.
uint16_t TopOfMemory(uint32_t kilobytes) {
  uint32_t paragraphs = kilobytes * 64u;
  return uint16_t(std::clamp<uint32_t>(paragraphs, 0x1000, Memory::kGraphicsSegment));
}

// Only a missing file keeps its own code; every other host error reads as access denied.
uint16_t HostErrorToDos(int error) {
  return error == ENOENT ? dos_error::kFileNotFound : dos_error::kAccessDenied;
}

// DOS knows only regular files. The name was found to be one, but what lies
// there by the time of the open is checked on the open file itself, opened
// without waiting, so that a named pipe put in its place cannot hold the
// machine.
int OpenRegularFile(const std::string& path, int flags, uint16_t* error) {
  int fd = open(path.c_str(), flags | O_NONBLOCK);
  if (fd < 0) {
    *error = HostErrorToDos(errno);
    return -1;
  }
  struct stat info {};
  // The checks run in order: the descriptor must be a regular file before O_NONBLOCK is taken off
  // again, so the caller gets it with just the flags it asked for. If one fails, the descriptor is
  // closed here and the caller gets only the error code.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    *error = dos_error::kAccessDenied;
    return -1;
  }
  return fd;
}

}  // namespace

// The machine's memory, configuration and CPU must already exist, since the initializers and the
// body use them.
Dos::Dos(Machine& machine)
    : machine_(machine), memory_(machine.memory(), TopOfMemory(machine.config().memoryKb)) {
  Cpu& cpu = machine_.cpu();
  cpu.InstallNativeInterrupt(0x21, [this](Bus&) { Int21(); });
  // Leaves by an exception that unwinds the nested Cpu::Run calls, so the stub's return to the
  // caller never happens.
  cpu.InstallNativeInterrupt(0x20, [](Bus&) { throw ProcessExit{0}; });
  cpu.InstallNativeInterrupt(0x22, [](Bus&) {});
  cpu.InstallNativeInterrupt(0x23, [](Bus&) {});
  // A critical error fails the call rather than asking the user.
  cpu.InstallNativeInterrupt(0x24, [](Bus& bus) { bus.regs().set_al(3); });
  // One shared stub that just returns, for the vectors still empty after the installs above.
  // Without it, an unhandled interrupt would send the CPU to 0000:0000. Vectors that are already
  // set keep their handlers.
  FarPtr dummy = cpu.PlaceBiosStub(cpu.RegisterCallback([](Bus&) {}, CallbackReturn::kIret));
  Memory& mem = machine_.memory();
  for (int n = 0; n < 256; ++n)
    if (mem.Vector(uint8_t(n)) == FarPtr{}) mem.SetVector(uint8_t(n), dummy);
  cpu.SetProgramStubPlacer([this] { return PlaceProgramStub(); });
}

Dos::~Dos() = default;

void Dos::RegisterProgram(const std::string& dosName, std::function<void(Bus&)> entry,
                          ProgramHeader header) {
  // The key is the canonical text, made without a current directory, so it does not depend on
  // where a program has changed to.
  loader_.Register(Canonicalize(dosName, {}).text(), {std::move(entry), header});
}

// Zero means that no process runs; HandleSlot relies on this.
uint16_t Dos::CurrentPsp() const {
  return processes_.empty() ? 0 : processes_.back().psp;
}

// --- helpers ---

void Dos::SetCallerFlag(uint16_t mask, bool on) {
  // On entry to a handler the stack holds IP at SP, CS at SP+2 and the flags at SP+4.
  // ExecuteCallback pops that flags word on return, so a change to the live flags would be lost.
  // SP must therefore be where it was at entry when this is called.
  Registers& r = machine_.cpu().regs();
  uint32_t at = LinearAddress(r.ss, uint16_t(r.sp + 4));
  Memory& mem = machine_.memory();
  uint16_t flags = mem.Word(at);
  mem.SetWord(at, uint16_t(on ? flags | mask : flags & ~mask));
}

void Dos::Succeed() {
  SetCallerFlag(flag::kCarry, false);
}

void Dos::Fail(uint16_t error) {
  Registers& r = machine_.cpu().regs();
  // Traced before AX is overwritten, while AH still holds the function number.
  machine_.trace().Write(machine_.Now(), "int21_error",
                         {{"function", int64_t(r.ah())}, {"error", int64_t(error)}});
  r.ax = error;
  SetCallerFlag(flag::kCarry, true);
}

// Stops at the zero byte or after max characters, so an unterminated name is cut off rather than
// read on. The offset wraps inside the segment.
std::string Dos::ReadAsciiz(uint16_t seg, uint16_t off, size_t max) const {
  std::string text;
  const Memory& mem = machine_.memory();
  for (size_t i = 0; i < max; ++i) {
    uint8_t c = mem.Byte(LinearAddress(seg, uint16_t(off + i)));
    if (c == 0) break;
    text += char(c);
  }
  return text;
}

// Byte by byte, because a buffer's offset wraps inside its segment.
void Dos::CopyToMachine(uint16_t seg, uint16_t off, const uint8_t* data, size_t n) {
  Memory& mem = machine_.memory();
  for (size_t i = 0; i < n; ++i) mem.SetByte(LinearAddress(seg, uint16_t(off + i)), data[i]);
}

// Wraps like CopyToMachine: two bytes from offset FFFF come from FFFF and then 0000.
void Dos::CopyFromMachine(uint16_t seg, uint16_t off, uint8_t* data, size_t n) const {
  const Memory& mem = machine_.memory();
  for (size_t i = 0; i < n; ++i) data[i] = mem.Byte(LinearAddress(seg, uint16_t(off + i)));
}

// Finds the table byte of a handle through the PSP: the word at 32h is the table's size, those at
// 34h and 36h its offset and segment. They are read afresh on each call, so a table the program
// has moved or resized is followed. Null means no process or a handle beyond the table.
uint8_t* Dos::HandleSlot(uint16_t handle) {
  uint16_t psp = CurrentPsp();
  if (psp == 0) return nullptr;
  Memory& mem = machine_.memory();
  uint16_t size = mem.Word(LinearAddress(psp, 0x32));
  if (handle >= size) return nullptr;
  uint16_t tableOff = mem.Word(LinearAddress(psp, 0x34));
  uint16_t tableSeg = mem.Word(LinearAddress(psp, 0x36));
  return mem.At(tableSeg, uint16_t(tableOff + handle));
}

// The index passed out is the position in files_, not the handle; it is written only if the handle
// is in use.
OpenFile* Dos::FileOf(uint16_t handle, int* index) {
  uint8_t* slot = HandleSlot(handle);
  if (!slot || *slot == kFreeHandle) return nullptr;
  if (index) *index = *slot;
  return files_.Get(*slot);
}

// --- console ---

void Dos::ConsoleOut(uint8_t character) {
  if (consoleSink_) {
    Machine::HostWork host(machine_);
    consoleSink_(character);
  }
  machine_.vga().Teletype(character);
  if (processes_.empty()) return;
  Process& p = processes_.back();
  // Keeps the text by lines: after "AB\r\nC", lastLine is "AB" and line is "C". Carriage returns
  // are dropped.
  if (character == '\n') {
    p.lastLine = p.line;
    p.line.clear();
  } else if (character != '\r') {
    p.line += char(character);
  }
}

// DOS lets interrupts in while it waits for a key.
int Dos::WaitForKey() {
  Registers& r = machine_.cpu().regs();
  // EnterVector cleared the interrupt flag on the way into int 21h, so it has to be set for the
  // wait and put back afterwards.
  uint16_t saved = r.flags;
  r.flags = uint16_t(r.flags | flag::kInterrupt);
  int key;
  // A negative result means no key yet. Each empty pass idles and then makes a bus call, the
  // boundary at which hardware interrupts are taken.
  while ((key = machine_.keyboard().Read()) < 0) {
    machine_.Idle();
    machine_.BusCall();
  }
  r.flags = saved;
  return key;
}

// Returns false, with nothing changed, for a function that is not a console one, so that Int21 can
// try the next group.
bool Dos::ConsoleCall(uint8_t function) {
  Registers& r = machine_.cpu().regs();
  Keyboard& keyboard = machine_.keyboard();
  switch (function) {
    case 0x02:
      ConsoleOut(r.dl());
      r.set_al(r.dl());
      return true;
    case 0x06: {
      // DL = FFh turns the output call into a read that does not wait. The zero flag tells the
      // outcome: a key of value 0 and no key both give AL = 0, but only the latter sets the flag.
      if (r.dl() != 0xFF) {
        ConsoleOut(r.dl());
        r.set_al(r.dl());
        return true;
      }
      int key = keyboard.Read();
      machine_.Poll(key >= 0);
      r.set_al(key >= 0 ? uint8_t(key) : 0);
      SetCallerFlag(flag::kZero, key < 0);
      return true;
    }
    case 0x07:
    case 0x08:
      r.set_al(uint8_t(WaitForKey()));
      return true;
    case 0x09: {
      Memory& mem = machine_.memory();
      // Bounded by one pass over the segment, so a string without its '$' still ends.
      for (uint32_t i = 0; i < 0x10000; ++i) {
        uint8_t c = mem.Byte(LinearAddress(r.ds, uint16_t(r.dx + i)));
        if (c == '$') break;
        ConsoleOut(c);
      }
      r.set_al('$');
      return true;
    }
    case 0x0B: {
      bool waiting = keyboard.HasKey();
      machine_.Poll(waiting);
      r.set_al(waiting ? 0xFF : 0x00);
      return true;
    }
    default:
      return false;
  }
}

// --- files ---

Dos::OpenSeen Dos::BeforeOpen() const {
  // Taken before the handler runs, since it may change DS:DX. The count of opens shows afterwards
  // whether the call got as far as OpenCall.
  const Registers& r = machine_.cpu().regs();
  return {ReadAsciiz(r.ds, r.dx, kMaxPathInput), dosOpens_};
}

void Dos::AfterOpen(const OpenSeen& before) {
  if (dosOpens_ != before.dosOpens) return;  // DOS traced it itself
  const Registers& r = machine_.cpu().regs();
  // The count has not moved, so a handler hooked into the vector answered without passing the call
  // on; the trace names what lies at its address.
  const FarPtr handler = machine_.memory().Vector(0x21);
  const std::string by = WhatLiesAt(LinearAddress(handler.seg, handler.off));
  machine_.trace().Write(
      machine_.Now(), "open",
      {{"name", before.name}, {r.carry() ? "error" : "handle", int64_t(r.ax)}, {"by", by}});
}

void Dos::OpenCall() {
  Registers& r = machine_.cpu().regs();
  // Counted before anything can fail, so that AfterOpen does not trace a failed open a second
  // time.
  ++dosOpens_;
  std::string name = ReadAsciiz(r.ds, r.dx, kMaxPathInput);
  auto fail = [&](uint16_t error) {
    machine_.trace().Write(machine_.Now(), "open", {{"name", name}, {"error", int64_t(error)}});
    Fail(error);
  };
  // The low three bits choose read (0), write (1) or both (2); bit 7, used below, keeps the handle
  // from being inherited.
  uint8_t access = r.al() & 0x07;
  if (access > 2) return fail(dos_error::kInvalidAccess);
  CanonicalName canonical = Canonicalize(name, currentDirectory_);
  if (canonical.error) return fail(canonical.error);

  uint16_t handle = 0;
  uint8_t* slot = nullptr;
  // Takes the lowest free handle; a null slot means the table is exhausted. Nothing is reserved
  // until the slot is written at the end, so a failure on the way leaves the table as it was.
  for (;; ++handle) {
    slot = HandleSlot(handle);
    if (!slot || *slot == kFreeHandle) break;
  }
  if (!slot) return fail(dos_error::kTooManyOpenFiles);

  OpenFile file;
  file.access = access;
  file.inheritable = !(r.al() & 0x80);
  file.name = canonical.text();
  // Device names are checked first, so CON and NUL never reach the host's file system.
  std::string device = DeviceName(canonical);
  if (device == "CON") {
    file.kind = FileKind::kConsole;
  } else if (device == "NUL") {
    file.kind = FileKind::kNull;
  } else {
    HostPath host = ResolveHostPath(machine_.config().driveC, canonical.components);
    if (host.error) {
      // DOS says only that there is no such file; the user hears why.
      if (!host.why.empty()) machine_.Notice(file.name + " cannot be opened: " + host.why);
      return fail(host.error);
    }
    if (!host.isRegularFile) return fail(dos_error::kAccessDenied);
    // Without O_CREAT or O_TRUNC, this call neither makes a file nor empties one.
    int flags = (access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR) | O_CLOEXEC;
    uint16_t error = 0;
    file.fd = OpenRegularFile(host.path, flags, &error);
    if (file.fd < 0) return fail(error);
  }
  // A second limit, apart from the process's table. The slot stores the index while the program
  // gets the slot's position, so handle 5 may well hold index 7.
  int index = files_.Add(std::move(file));
  if (index < 0) return fail(dos_error::kTooManyOpenFiles);
  *slot = uint8_t(index);
  machine_.trace().Write(machine_.Now(), "open", {{"name", name}, {"handle", int64_t(handle)}});
  r.ax = handle;
  Succeed();
}

void Dos::ReadCall() {
  Registers& r = machine_.cpu().regs();
  OpenFile* file = FileOf(r.bx);
  if (!file) return Fail(dos_error::kInvalidHandle);
  if (!file->CanRead()) return Fail(dos_error::kAccessDenied);
  // Stays empty for the null device, whose reads thus succeed with AX = 0, the end of the file.
  std::vector<uint8_t> buffer;
  if (file->kind == FileKind::kConsole) {
    // A line with echo, handed out as the reads ask for it.
    if (pendingConsoleInput_.empty()) {
      for (;;) {
        uint8_t c = uint8_t(WaitForKey());
        if (c == '\r') {
          pendingConsoleInput_ += "\r\n";
          ConsoleOut('\r');
          ConsoleOut('\n');
          break;
        }
        pendingConsoleInput_ += char(c);
        ConsoleOut(c);
      }
    }
    // What the read does not take waits for the next one: after "dir" and Enter, five bytes are
    // pending; a read of two gets "di", and the next gets the rest without waiting for a key.
    size_t n = std::min<size_t>(r.cx, pendingConsoleInput_.size());
    buffer.assign(pendingConsoleInput_.begin(), pendingConsoleInput_.begin() + long(n));
    pendingConsoleInput_.erase(0, n);
  } else if (file->kind == FileKind::kDisk) {
    buffer.resize(r.cx);
    int64_t n = files_.Read(*file, buffer.data(), r.cx);
    if (n < 0) return Fail(dos_error::kAccessDenied);
    // Cut to what was really read, so a short read leaves the rest of the program's buffer
    // untouched.
    buffer.resize(size_t(n));
    NoteRead(LinearAddress(r.ds, r.dx), r.cx, uint32_t(n), file->name);
  }
  CopyToMachine(r.ds, r.dx, buffer.data(), buffer.size());
  r.ax = uint16_t(buffer.size());
  Succeed();
}

void Dos::WriteCall() {
  Registers& r = machine_.cpu().regs();
  OpenFile* file = FileOf(r.bx);
  if (!file) return Fail(dos_error::kInvalidHandle);
  if (!file->CanWrite()) return Fail(dos_error::kAccessDenied);
  std::vector<uint8_t> data(r.cx);
  CopyFromMachine(r.ds, r.dx, data.data(), data.size());
  // The console and the null device take everything; only a disk file can report fewer bytes.
  uint16_t written = r.cx;
  if (file->kind == FileKind::kConsole) {
    for (uint8_t c : data) ConsoleOut(c);
  } else if (file->kind == FileKind::kDisk) {
    int64_t n = files_.Write(*file, data.data(), r.cx);
    if (n < 0) return Fail(dos_error::kAccessDenied);
    written = uint16_t(n);
  }
  r.ax = written;
  Succeed();
}

void Dos::SeekCall() {
  Registers& r = machine_.cpu().regs();
  OpenFile* file = FileOf(r.bx);
  if (!file) return Fail(dos_error::kInvalidHandle);
  if (r.al() > 2) return Fail(dos_error::kInvalidFunction);
  uint32_t distance = (uint32_t(r.cx) << 16) | r.dx;  // signed; wraps as the sum does
  uint32_t base = 0;
  if (file->kind == FileKind::kDisk) {
    if (r.al() == 1) base = file->position;
    if (r.al() == 2) {
      struct stat info {};
      if (fstat(file->fd, &info) != 0) return Fail(dos_error::kAccessDenied);
      base = uint32_t(info.st_size);
    }
    // The unsigned sum also moves backwards: from 10, a distance of FFFFFFFE (-2) wraps to 8. Only
    // the stored position changes, and one past the end is accepted.
    file->position = uint32_t(base + distance);
  }
  // Devices have no position: a seek on them succeeds and reports 0.
  uint32_t position = file->kind == FileKind::kDisk ? file->position : 0;
  r.dx = uint16_t(position >> 16);
  r.ax = uint16_t(position);
  Succeed();
}

void Dos::AttributesCall() {
  Registers& r = machine_.cpu().regs();
  // Attributes can only be read; a request to set them fails.
  if (r.al() != 0) return Fail(dos_error::kInvalidFunction);
  CanonicalName canonical = Canonicalize(ReadAsciiz(r.ds, r.dx, kMaxPathInput), currentDirectory_);
  if (canonical.error) return Fail(canonical.error);
  uint8_t attributes = 0;
  if (DeviceName(canonical).empty()) {
    HostPath host = ResolveHostPath(machine_.config().driveC, canonical.components);
    if (host.error) return Fail(host.error);
    attributes = host.isDirectory ? kAttributeDirectory : kAttributeArchive;
    // Read-only reflects whether the host lets this process write the file; directories are not
    // tested.
    if (!host.isDirectory && access(host.path.c_str(), W_OK) != 0) attributes |= kAttributeReadOnly;
  }
  r.cx = attributes;
  r.ax = attributes;
  Succeed();
}

void Dos::DeviceInfoCall() {
  Registers& r = machine_.cpu().regs();
  if (r.al() != 0) return Fail(dos_error::kInvalidFunction);
  OpenFile* file = FileOf(r.bx);
  if (!file) return Fail(dos_error::kInvalidHandle);
  switch (file->kind) {
    case FileKind::kConsole:
      r.dx = kConsoleDeviceInfo;
      break;
    case FileKind::kNull:
      r.dx = kNullDeviceInfo;
      break;
    case FileKind::kDisk:
      // The bit is set while the file has not been written: 42h after the open, 02h after a write.
      r.dx = uint16_t(kDriveC | (file->written ? 0 : kNotWrittenBit));
      break;
  }
  r.ax = r.dx;
  Succeed();
}

void Dos::TrueNameCall() {
  Registers& r = machine_.cpu().regs();
  // Works on the name alone; no host path is looked up here, so the file need not exist.
  CanonicalName canonical = Canonicalize(ReadAsciiz(r.ds, r.si, kMaxPathInput), currentDirectory_);
  if (canonical.error) return Fail(canonical.error);
  std::string text = canonical.text();
  CopyToMachine(r.es, r.di, reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1);
  Succeed();
}

// True means the function belongs to this group, even if it failed: the error is then already in
// AX and the carry flag.
bool Dos::FileCall(uint8_t function) {
  Registers& r = machine_.cpu().regs();
  switch (function) {
    case 0x19:
      r.set_al(kDriveC);
      return true;
    case 0x3B: {
      CanonicalName canonical =
          Canonicalize(ReadAsciiz(r.ds, r.dx, kMaxPathInput), currentDirectory_);
      if (canonical.error) {
        Fail(canonical.error);
        return true;
      }
      HostPath host = ResolveHostPath(machine_.config().driveC, canonical.components);
      // The current directory changes only once the host is known to have it; every failure of the
      // lookup reads as path not found.
      if (host.error || !host.isDirectory) {
        Fail(dos_error::kPathNotFound);
        return true;
      }
      currentDirectory_ = canonical.components;
      r.ax = 0;
      Succeed();
      return true;
    }
    case 0x3D:
      OpenCall();
      return true;
    case 0x3E: {
      int index = 0;
      // Success here also proves that the handle has a slot, so the pointer used next cannot be
      // null.
      if (!FileOf(r.bx, &index)) {
        Fail(dos_error::kInvalidHandle);
        return true;
      }
      *HandleSlot(r.bx) = kFreeHandle;
      files_.Release(index);
      Succeed();
      return true;
    }
    case 0x3F:
      ReadCall();
      return true;
    case 0x40:
      WriteCall();
      return true;
    case 0x42:
      SeekCall();
      return true;
    case 0x43:
      AttributesCall();
      return true;
    case 0x44:
      DeviceInfoCall();
      return true;
    case 0x47: {
      // DL counts from 1 for A:, with 0 for the current drive, while kDriveC counts from 0; hence
      // the added one.
      if (r.dl() != 0 && r.dl() != kDriveC + 1) {
        Fail(dos_error::kInvalidDrive);
        return true;
      }
      // Drops the drive, colon and backslash: C:\GAMES gives GAMES, and the root gives an empty
      // string.
      std::string path = CanonicalName{0, currentDirectory_}.text().substr(3);
      CopyToMachine(r.ds, r.si, reinterpret_cast<const uint8_t*>(path.c_str()), path.size() + 1);
      r.ax = 0x0100;
      Succeed();
      return true;
    }
    case 0x60:
      TrueNameCall();
      return true;
    default:
      return false;
  }
}

// --- dispatch ---

void Dos::Int21() {
  Registers& r = machine_.cpu().regs();
  uint8_t function = r.ah();
  // The first group to accept the function ends the chain.
  if (ConsoleCall(function) || FileCall(function) || ProcessCall(function)) return;
  switch (function) {
    case 0x25:
      // EnterVector reads the table at every interrupt, so the new handler serves from the next
      // one on.
      machine_.memory().SetVector(r.al(), {r.ds, r.dx});
      return;
    case 0x30:
      // The high byte of the configured version goes to AL and the low byte to AH: 0x0616 gives AL
      // = 6 and AH = 16h.
      r.set_al(uint8_t(machine_.config().dosVersion >> 8));
      r.set_ah(uint8_t(machine_.config().dosVersion));
      r.bx = 0;
      r.cx = 0;
      return;
    case 0x35: {
      FarPtr vector = machine_.memory().Vector(r.al());
      r.es = vector.seg;
      r.bx = vector.off;
      return;
    }
    default:
      break;
  }
  // Records the whole of AX, subfunction included, before the answer overwrites it.
  machine_.trace().Write(machine_.Now(), "int21_unknown", {{"function", int64_t(r.ax)}});
  // The old character-device functions answer AL = 0; the handle-era ones fail
  // with "invalid function".
  if (function < 0x2F) {
    r.set_al(0);
  } else {
    // Set directly rather than through Fail, which would trace the same call again.
    r.ax = dos_error::kInvalidFunction;
    SetCallerFlag(flag::kCarry, true);
  }
}

}  // namespace tovek
