// The CPU as a program sees it: registers, stack, interrupts, far calls, ports and
// the 1 MiB real-mode address space. A program (launcher, demo, test module) is a
// shared object whose entry point receives a Bus&; this header is all it may know
// of the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tovek {

struct FarPtr {
  uint16_t seg = 0;
  uint16_t off = 0;
  friend bool operator==(const FarPtr&, const FarPtr&) = default;
};

inline uint32_t LinearAddress(uint16_t seg, uint16_t off) {
  return (uint32_t(seg) << 4) + off;
}

// FLAGS bits.
namespace flag {
constexpr uint16_t kCarry = 0x0001;
constexpr uint16_t kParity = 0x0004;
constexpr uint16_t kAux = 0x0010;
constexpr uint16_t kZero = 0x0040;
constexpr uint16_t kSign = 0x0080;
constexpr uint16_t kTrap = 0x0100;
constexpr uint16_t kInterrupt = 0x0200;
constexpr uint16_t kDirection = 0x0400;
constexpr uint16_t kOverflow = 0x0800;
}  // namespace flag

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, bp = 0, sp = 0;
  uint16_t cs = 0, ds = 0, es = 0, ss = 0;
  uint16_t ip = 0;
  uint16_t flags = 0x0002;

  uint8_t al() const { return uint8_t(ax); }
  uint8_t ah() const { return uint8_t(ax >> 8); }
  uint8_t bl() const { return uint8_t(bx); }
  uint8_t bh() const { return uint8_t(bx >> 8); }
  uint8_t cl() const { return uint8_t(cx); }
  uint8_t ch() const { return uint8_t(cx >> 8); }
  uint8_t dl() const { return uint8_t(dx); }
  uint8_t dh() const { return uint8_t(dx >> 8); }
  void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
  void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
  void set_bl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
  void set_bh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
  void set_cl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
  void set_ch(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
  void set_dl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
  void set_dh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
  bool carry() const { return flags & flag::kCarry; }
  bool zero() const { return flags & flag::kZero; }
  void set_carry(bool on) { flags = uint16_t(on ? flags | flag::kCarry : flags & ~flag::kCarry); }
  void set_zero(bool on) { flags = uint16_t(on ? flags | flag::kZero : flags & ~flag::kZero); }
};

// One store of a run of doubleword stores into one segment.
struct DwordStore {
  uint16_t off;
  uint32_t value;
};

// How a callback stub leaves once its function has returned.
enum class CallbackReturn {
  kIret,  // pops IP, CS, FLAGS: an interrupt handler
  kRetf,  // pops IP, CS: the target of a far call
};

class Bus {
 public:
  virtual ~Bus() = default;

  // The register file. Direct access costs nothing: it is the CPU itself.
  virtual Registers& regs() = 0;

  // Stack in machine memory at SS:SP.
  virtual void Push(uint16_t value) = 0;
  virtual uint16_t Pop() = 0;

  // INT n: pushes FLAGS, CS, IP, clears IF and TF, enters the vector at 0000:4n
  // and returns when the handler has returned with IRET (FLAGS then hold what the
  // handler left in the saved copy).
  virtual void Interrupt(uint8_t n) = 0;
  // CALL FAR: pushes a return address and enters seg:off; returns when the code
  // there has returned with RETF.
  virtual void CallFar(uint16_t seg, uint16_t off) = 0;
  // Pushes the far address that, when returned to, hands control back to the C++
  // code that called RetfAndRun (a CALL FAR split in two, for code that pushes
  // more between the return address and the jump).
  virtual void PushReturnToCaller() = 0;
  // RETF into the far address on top of the stack and run until the code there
  // returns to the address pushed by PushReturnToCaller.
  virtual void RetfAndRun() = 0;
  // From inside a callback: continue at seg:off with registers and stack as they
  // are now, instead of returning (a far JMP). The code there returns for us.
  virtual void JumpFar(uint16_t seg, uint16_t off) = 0;

  virtual void Cli() = 0;
  virtual void Sti() = 0;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;

  // PUSHF/POPF as the processor model behaves: LoadFlags then ReadFlags shows
  // which of bits 12-15 this processor keeps.
  virtual void LoadFlags(uint16_t value) = 0;
  virtual uint16_t ReadFlags() = 0;
  // SMSW: bit 0 (PE) set in protected or virtual-8086 mode.
  virtual uint16_t Smsw() = 0;

  // Host pointer to seg:off in the address space, for the program's own work on
  // its own memory. Valid for 64 KiB from the address; reads and writes through it
  // are not bus cycles (no time, no metering). The video window A0000h-BFFFFh is
  // refused with a machine fault: the screen is reached only through bus cycles.
  virtual uint8_t* Linear(uint16_t seg, uint16_t off) = 0;

  // Memory cycles through the bus: cost time, and writes to video memory draw on
  // the VGA bandwidth.
  virtual uint8_t ReadByte(uint16_t seg, uint16_t off) = 0;
  virtual uint16_t ReadWord(uint16_t seg, uint16_t off) = 0;
  virtual void WriteByte(uint16_t seg, uint16_t off, uint8_t value) = 0;
  virtual void WriteWord(uint16_t seg, uint16_t off, uint16_t value) = 0;
  virtual void WriteDword(uint16_t seg, uint16_t off, uint32_t value) = 0;
  // `count` doubleword stores into seg, in order, as that many WriteDword
  // cycles: each costs its bus time and its video bandwidth, and interrupts
  // and refreshes come between them where they would. Only the calls are
  // saved, not a cycle.
  virtual void WriteDwords(uint16_t seg, const DwordStore* stores, uint32_t count) = 0;
  // REP MOVS of count elements of 1, 2 or 4 bytes from src to dst (direction
  // flag clear): one instruction, one bus call.
  virtual void RepMovs(FarPtr dst, FarPtr src, uint32_t count, int elementSize) = 0;
  // REP STOS of count elements of 1, 2 or 4 bytes of value at dst.
  virtual void RepStos(FarPtr dst, uint32_t value, uint32_t count, int elementSize) = 0;

  // Places a 4-byte callback stub in the calling program's own memory and
  // returns its address; executing there calls fn, then returns as `how` says.
  virtual FarPtr MakeCallback(std::function<void(Bus&)> fn, CallbackReturn how) = 0;
};

// The one C entry point of a program module.
using ProgramEntry = void (*)(Bus& bus);
constexpr const char* kProgramEntryName = "TovekProgramMain";

// What a program module asks DOS for when it is loaded, as an EXE header would:
// the load image (code and data), the stack, and the extra paragraphs.
struct ProgramHeader {
  uint16_t imageParagraphs;  // code + data, after the PSP
  uint16_t stackBytes;
  uint16_t minExtraParagraphs;
  uint16_t maxExtraParagraphs;
};
using ProgramHeaderFunction = const ProgramHeader* (*)();
constexpr const char* kProgramHeaderName = "TovekProgramHeader";

}  // namespace tovek
