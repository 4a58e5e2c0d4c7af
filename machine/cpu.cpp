#include "machine/cpu.h"

#include <cstdio>
#include <cstring>

#include "machine/dos.h"
#include "machine/faults.h"
#include "machine/machine.h"
#include "machine/vga.h"

namespace tovek {

namespace {
constexpr uint8_t kStubOpcode0 = 0xFE;
constexpr uint8_t kStubOpcode1 = 0x38;
constexpr uint32_t kVideoStart = 0xA0000;
constexpr uint32_t kVideoEnd = 0xB0000;
// Graphics and text memory: reached only through bus cycles, which the VGA meters.
constexpr uint32_t kVideoWindowStart = 0xA0000;
constexpr uint32_t kVideoWindowEnd = 0xC0000;
// The BIOS segment's first stub is the return-to-caller address; machine stubs
// follow it.
constexpr uint16_t kBiosStubLimit = 0x4000;

// MOVSB/MOVSW/MOVSD and their STOS forms are all the string instructions there are.
void CheckElementSize(int elementSize) {
  if (elementSize != 1 && elementSize != 2 && elementSize != 4) {
    char text[48];
    std::snprintf(text, sizeof text, "invalid string element size %d", elementSize);
    throw MachineFault(text);
  }
}
}  // namespace

Cpu::Cpu(Machine& machine, CpuModel model, bool v86) : machine_(machine), model_(model), v86_(v86) {
  flagsHigh_ = model_ == CpuModel::k8086 ? 0xF000 : 0x0000;
  callbacks_.push_back({nullptr, CallbackReturn::kRetf});  // id 0: return to caller
  WriteStub(PlaceBiosStub(kReturnToCallerId), kReturnToCallerId);
}

inline void Cpu::BusCall() {
  machine_.BusCall();
}

void Cpu::Push(uint16_t value) {
  regs_.sp = uint16_t(regs_.sp - 2);
  machine_.memory().SetWord(LinearAddress(regs_.ss, regs_.sp), value);
}

uint16_t Cpu::Pop() {
  uint16_t v = machine_.memory().Word(LinearAddress(regs_.ss, regs_.sp));
  regs_.sp = uint16_t(regs_.sp + 2);
  return v;
}

void Cpu::EnterVector(uint8_t n) {
  FarPtr target = machine_.memory().Vector(n);
  Push(regs_.flags);
  Push(kBiosSegment);
  Push(0);  // the return-to-caller stub
  regs_.flags = uint16_t(regs_.flags & ~(flag::kInterrupt | flag::kTrap));
  regs_.cs = target.seg;
  regs_.ip = target.off;
  Run();
}

void Cpu::Interrupt(uint8_t n) {
  BusCall();
  if (n == 0x21 && regs_.ah() == 0x3D && machine_.trace().enabled()) {
    const Dos::OpenSeen open = machine_.dos().BeforeOpen();
    EnterVector(n);
    machine_.dos().AfterOpen(open);
    return;
  }
  EnterVector(n);
}

void Cpu::HardwareInterrupt(uint8_t n) {
  // An interrupt handler leaves every register as it found it; keeping the file
  // here as well means a program's registers set up for its next call survive
  // an interrupt taken at that call's boundary whatever the handler does.
  Registers saved = regs_;
  EnterVector(n);
  regs_ = saved;
}

void Cpu::CallFar(uint16_t seg, uint16_t off) {
  BusCall();
  PushReturnToCaller();
  regs_.cs = seg;
  regs_.ip = off;
  Run();
}

void Cpu::PushReturnToCaller() {
  Push(kBiosSegment);
  Push(0);
}

void Cpu::RetfAndRun() {
  BusCall();
  regs_.ip = Pop();
  regs_.cs = Pop();
  Run();
}

void Cpu::JumpFar(uint16_t seg, uint16_t off) {
  regs_.cs = seg;
  regs_.ip = off;
  if (jumped_) *jumped_ = true;
}

void Cpu::Run() {
  // Each nested call, interrupt or callback runs on the host's stack: a program
  // that keeps re-entering itself ends with a fault here long before that stack
  // would overflow (a real PC would have run out of its own stack much sooner).
  if (runDepth_ >= kMaxRunDepth) throw MachineFault("calls and interrupts nested too deeply");
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(runDepth_);
  for (;;) {
    uint32_t at = LinearAddress(regs_.cs, regs_.ip);
    const Memory& mem = machine_.memory();
    if (mem.Byte(at) != kStubOpcode0 || mem.Byte(at + 1) != kStubOpcode1) {
      char text[64];
      std::snprintf(text, sizeof text, "invalid opcode at %04X:%04X", regs_.cs, regs_.ip);
      throw MachineFault(text + machine_.NameOfPlace(at));
    }
    uint16_t id = mem.Word(at + 2);
    if (id == kReturnToCallerId) return;
    ExecuteCallback(id);
  }
}

void Cpu::ExecuteCallback(uint16_t id) {
  const Callback* callback = nullptr;
  if (id >= kFixedCallbackBase) {
    auto it = fixedCallbacks_.find(id);
    if (it != fixedCallbacks_.end()) callback = &it->second;
  } else if (id < callbacks_.size()) {
    callback = &callbacks_[id];
  }
  if (!callback || !callback->fn) {
    char text[80];
    std::snprintf(text, sizeof text, "invalid opcode at %04X:%04X (unbound callback %04X)",
                  regs_.cs, regs_.ip, id);
    throw MachineFault(text + machine_.NameOfPlace(LinearAddress(regs_.cs, regs_.ip)));
  }
  // Copy: the function may register further callbacks and grow the table.
  auto fn = callback->fn;
  CallbackReturn how = callback->how;
  bool jumped = false;
  {
    // The enclosing callback's flag is back in place however the function ends.
    struct RestoreJumped {
      bool*& slot;
      bool* outer;
      ~RestoreJumped() { slot = outer; }
    } restore{jumped_, jumped_};
    jumped_ = &jumped;
    fn(*this);
  }
  if (jumped) return;
  regs_.ip = Pop();
  regs_.cs = Pop();
  if (how == CallbackReturn::kIret) regs_.flags = uint16_t((Pop() & 0x0FD5) | 0x0002);
}

void Cpu::Cli() {
  BusCall();
  regs_.flags = uint16_t(regs_.flags & ~flag::kInterrupt);
}

void Cpu::Sti() {
  regs_.flags = uint16_t(regs_.flags | flag::kInterrupt);
  BusCall();
}

uint8_t Cpu::In(uint16_t port) {
  BusCall();
  return machine_.io().In(port);
}

void Cpu::Out(uint16_t port, uint8_t value) {
  BusCall();
  machine_.io().Out(port, value);
}

void Cpu::LoadFlags(uint16_t value) {
  BusCall();
  switch (model_) {
    case CpuModel::k8086:
      flagsHigh_ = 0xF000;
      break;
    case CpuModel::k286:
      flagsHigh_ = 0x0000;  // in real mode the 286 clears bits 12-15
      break;
    case CpuModel::k386:
    case CpuModel::k486:
      flagsHigh_ = uint16_t(value & 0x7000);  // IOPL and NT; bit 15 stays 0
      break;
  }
  regs_.flags = uint16_t((value & 0x0FD5) | 0x0002);
}

uint16_t Cpu::ReadFlags() {
  BusCall();
  return uint16_t((regs_.flags & 0x0FFF) | flagsHigh_);
}

uint16_t Cpu::Smsw() {
  BusCall();
  if (model_ == CpuModel::k8086) return 0xFFFF;  // no such instruction; never asked
  return v86_ ? 0x0001 : 0x0000;
}

uint8_t* Cpu::Linear(uint16_t seg, uint16_t off) {
  uint32_t linear = LinearAddress(seg, off);
  if (linear >= kVideoWindowStart && linear < kVideoWindowEnd) {
    char text[64];
    std::snprintf(text, sizeof text, "host pointer into video memory at %04X:%04X", seg, off);
    throw MachineFault(text);
  }
  return machine_.memory().At(seg, off);
}

inline void Cpu::VideoWrite(uint32_t linear, uint32_t bytes) {
  uint32_t end = linear + bytes;
  if (linear >= kVideoStart && end <= kVideoEnd) {
    machine_.vga().MeterWrite(bytes);
    return;
  }
  if (end <= kVideoStart || linear >= kVideoEnd) return;
  uint32_t from = linear < kVideoStart ? kVideoStart : linear;
  uint32_t to = end > kVideoEnd ? kVideoEnd : end;
  machine_.vga().MeterWrite(to - from);
}

uint8_t Cpu::ReadByte(uint16_t seg, uint16_t off) {
  BusCall();
  return machine_.memory().Byte(LinearAddress(seg, off));
}

uint16_t Cpu::ReadWord(uint16_t seg, uint16_t off) {
  BusCall();
  return machine_.memory().Word(LinearAddress(seg, off));
}

void Cpu::WriteByte(uint16_t seg, uint16_t off, uint8_t value) {
  BusCall();
  machine_.Activity();
  uint32_t at = LinearAddress(seg, off);
  VideoWrite(at, 1);
  machine_.memory().SetByte(at, value);
}

void Cpu::WriteWord(uint16_t seg, uint16_t off, uint16_t value) {
  BusCall();
  machine_.Activity();
  uint32_t at = LinearAddress(seg, off);
  VideoWrite(at, 2);
  machine_.memory().SetWord(at, value);
}

void Cpu::WriteDword(uint16_t seg, uint16_t off, uint32_t value) {
  BusCall();
  machine_.Activity();
  uint32_t at = LinearAddress(seg, off);
  VideoWrite(at, 4);
  machine_.memory().SetDword(at, value);
}

void Cpu::WriteDwords(uint16_t seg, const DwordStore* stores, uint32_t count) {
  uint8_t* const arena = machine_.memory().At(0u);
  Vga& vga = machine_.vga();
  uint32_t i = 0;
  while (i < count) {
    // The stores up to the machine's next event, while no interrupt waits,
    // need nothing but their time and bandwidth: they are stored first and
    // their cycles charged after, which nothing in between can tell.
    const uint32_t quiet = machine_.QuietBusCalls(count - i);
    uint32_t bandwidth = vga.BandwidthLeft();
    uint32_t done = 0;
    for (; done < quiet; ++done) {
      const DwordStore& store = stores[i + done];
      const uint32_t at = LinearAddress(seg, store.off);
      if (at + 4 > kVideoStart && at < kVideoEnd) {
        // One that reaches past graphics memory, or past the bandwidth, is
        // taken as a cycle of its own.
        if (at < kVideoStart || at + 4 > kVideoEnd || bandwidth < 4) break;
        bandwidth -= 4;
      }
      // Every seg:off's four bytes lie inside the arena.
      uint8_t* to = arena + at;
      const uint32_t value = store.value;
      to[0] = uint8_t(value);
      to[1] = uint8_t(value >> 8);
      to[2] = uint8_t(value >> 16);
      to[3] = uint8_t(value >> 24);
    }
    vga.UseBandwidth(vga.BandwidthLeft() - bandwidth);
    machine_.TakeQuietBusCalls(done);
    i += done;
    if (i < count) {
      WriteDword(seg, stores[i].off, stores[i].value);
      ++i;
    }
  }
}

void Cpu::RepMovs(FarPtr dst, FarPtr src, uint32_t count, int elementSize) {
  CheckElementSize(elementSize);
  BusCall();
  machine_.Activity();
  Memory& mem = machine_.memory();
  uint32_t bytes = count * uint32_t(elementSize);
  uint32_t to = LinearAddress(dst.seg, dst.off), from = LinearAddress(src.seg, src.off);
  VideoWrite(to, bytes);
  // When neither offset wraps, one host copy stores what the element-by-element
  // copy stores, unless the destination starts inside the source: there the
  // forward copy repeats what it has just written.
  bool inside = dst.off + bytes <= 0x10000u && src.off + bytes <= 0x10000u;
  if (inside && (to <= from || to >= from + bytes)) {
    std::memmove(mem.At(to), mem.At(from), bytes);
    return;
  }
  // Element by element, with 16-bit offsets that wrap inside their segments.
  uint16_t d = dst.off, s = src.off;
  for (uint32_t i = 0; i < bytes; ++i) {
    mem.SetByte(LinearAddress(dst.seg, d), mem.Byte(LinearAddress(src.seg, s)));
    d = uint16_t(d + 1);
    s = uint16_t(s + 1);
  }
}

void Cpu::RepStos(FarPtr dst, uint32_t value, uint32_t count, int elementSize) {
  CheckElementSize(elementSize);
  BusCall();
  machine_.Activity();
  Memory& mem = machine_.memory();
  uint32_t bytes = count * uint32_t(elementSize);
  VideoWrite(LinearAddress(dst.seg, dst.off), bytes);
  if (dst.off + bytes <= 0x10000u) {
    uint8_t* p = mem.At(dst.seg, dst.off);
    if (elementSize == 1) {
      std::memset(p, uint8_t(value), bytes);
      return;
    }
    uint8_t element[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                          uint8_t(value >> 24)};
    if (elementSize == 2) {
      for (uint32_t i = 0; i < bytes; i += 2) std::memcpy(p + i, element, 2);
    } else {
      for (uint32_t i = 0; i < bytes; i += 4) std::memcpy(p + i, element, 4);
    }
    return;
  }
  uint16_t d = dst.off;
  for (uint32_t i = 0; i < bytes; ++i) {
    mem.SetByte(LinearAddress(dst.seg, d), uint8_t(value >> (8 * (i % uint32_t(elementSize)))));
    d = uint16_t(d + 1);
  }
}

uint16_t Cpu::RegisterCallback(std::function<void(Bus&)> fn, CallbackReturn how) {
  if (callbacks_.size() >= kFixedCallbackBase) throw MachineFault("callback table full");
  callbacks_.push_back({std::move(fn), how});
  return uint16_t(callbacks_.size() - 1);
}

void Cpu::RegisterFixedCallback(uint16_t id, std::function<void(Bus&)> fn, CallbackReturn how) {
  fixedCallbacks_[id] = {std::move(fn), how};
}

FarPtr Cpu::PlaceBiosStub(uint16_t id) {
  if (nextBiosStub_ >= kBiosStubLimit) throw MachineFault("BIOS stub area full");
  FarPtr at{kBiosSegment, nextBiosStub_};
  nextBiosStub_ = uint16_t(nextBiosStub_ + 4);
  WriteStub(at, id);
  return at;
}

FarPtr Cpu::InstallNativeInterrupt(uint8_t n, std::function<void(Bus&)> fn) {
  FarPtr at = PlaceBiosStub(RegisterCallback(std::move(fn), CallbackReturn::kIret));
  machine_.memory().SetVector(n, at);
  return at;
}

void Cpu::WriteStub(FarPtr at, uint16_t id) {
  Memory& mem = machine_.memory();
  uint32_t a = LinearAddress(at.seg, at.off);
  mem.SetByte(a, kStubOpcode0);
  mem.SetByte(a + 1, kStubOpcode1);
  mem.SetWord(a + 2, id);
}

FarPtr Cpu::MakeCallback(std::function<void(Bus&)> fn, CallbackReturn how) {
  uint16_t id = RegisterCallback(std::move(fn), how);
  FarPtr at = placeProgramStub_ ? placeProgramStub_() : PlaceBiosStub(id);
  WriteStub(at, id);
  return at;
}

}  // namespace tovek
