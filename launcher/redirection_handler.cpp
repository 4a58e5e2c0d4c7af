/*
 * Serves archive entries as if they were separate files. RedirectionHandler matches names for open
 * and get attributes, and looks up a slot by handle for the other calls; a slot holds the entry
 * number and its own read position, while all of them share one DOS handle. Answered calls leave
 * through Succeed or Fail, the rest through Chain. SetRedirectTarget must have run before the
 * handler is installed.
 */
#include "launcher/redirection_handler.h"

#include <array>

#include "doslib/interrupts.h"
#include "launcher/archive_names.h"

namespace launcher {

namespace {

constexpr uint8_t kFreeSlot = 0xFF;
constexpr uint8_t kVirtualHandleBit = 0x10;
constexpr uint16_t kErrorTooManyOpenFiles = 4;
constexpr uint16_t kErrorInvalidHandle = 6;
constexpr uint16_t kArchiveAttribute = 0x0020;
constexpr uint16_t kDiskFileNotWritten = 0x40;
// The caller's FLAGS in the interrupt frame, above IP and CS.
constexpr uint16_t kSavedFlagsOffset = 4;

// An entry number of FFh marks a free slot, so it cannot serve as an archive entry.
struct Slot {
  uint8_t entry = kFreeSlot;
  uint32_t position = 0;
};

std::array<Slot, kOpenSlots> slots;
dos::FarPtr chainedVector;
uint16_t archiveHandle = 0;

// Puts the caller's registers back before the jump, since the previous handler must see the call
// as it was made and returns to the caller itself.
void Chain(dos::Bus& b, const dos::Registers& in) {
  b.regs() = in;
  b.JumpFar(chainedVector.seg, chainedVector.off);
}

// The caller gets its flags from the copy that IRET pops, so carry has to be changed on the stack;
// setting it in the live register would be lost. The other saved flags stay as they were.
void Return(dos::Bus& b, const dos::Registers& out, bool failed) {
  b.regs() = out;
  uint16_t flags = b.ReadWord(out.ss, uint16_t(out.sp + kSavedFlagsOffset));
  flags = uint16_t(failed ? flags | tovek::flag::kCarry : flags & ~tovek::flag::kCarry);
  b.WriteWord(out.ss, uint16_t(out.sp + kSavedFlagsOffset), flags);
}

void Succeed(dos::Bus& b, dos::Registers out) {
  Return(b, out, false);
}

void Fail(dos::Bus& b, dos::Registers out, uint16_t error) {
  out.ax = error;
  Return(b, out, true);
}

// The slot of a virtual handle in BX, or null when it is 1Fh or not open.
Slot* SlotOf(const dos::Registers& in) {
  // Handle 12h gives slot 2. The low four bits can also yield 15, one past the last slot.
  uint8_t slot = in.bl() & 0x0F;
  if (slot >= kOpenSlots || slots[slot].entry == kFreeSlot) return nullptr;
  return &slots[slot];
}

// Takes the lowest free slot and starts at position 0. The same entry may be open in several
// slots, each with its own position.
void Open(dos::Bus& b, const dos::Registers& in, int entry) {
  for (uint8_t i = 0; i < kOpenSlots; ++i) {
    if (slots[i].entry != kFreeSlot) continue;
    slots[i] = {uint8_t(entry), 0};
    dos::Registers out = in;
    out.ax = uint16_t(kFirstVirtualHandle + i);
    return Succeed(b, out);
  }
  Fail(b, in, kErrorTooManyOpenFiles);
}

void GetAttributes(dos::Bus& b, const dos::Registers& in) {
  dos::Registers out = in;
  out.cx = out.ax = kArchiveAttribute;
  Succeed(b, out);
}

// The bytes a read of `count` may deliver: none from a position at or past
// the end, so a position that wrapped below 0 reads nothing either.
uint32_t ReadableBytes(uint32_t position, uint16_t count, uint32_t size) {
  if (position >= size) return 0;
  uint32_t left = size - position;
  return count < left ? count : left;
}

// Seeks the shared handle to the entry's offset plus the slot's position, then reads into the
// caller's own DS:DX. For offset 12345h and position 100h the seek target is 12445h, passed as CX
// = 1 and DX = 2445h.
void Read(dos::Bus& b, const dos::Registers& in, Slot& slot) {
  ArchiveEntry entry = ArchiveEntryAt(slot.entry);
  dos::Registers& r = b.regs();
  // The open file is shared with the launcher's handle: always seek first.
  uint32_t at = entry.offset + slot.position;
  // INT 21h enters RedirectionHandler again while that is installed; the call passes through to
  // DOS only because the archive handle has bit 10h clear.
  r.bx = archiveHandle;
  r.cx = uint16_t(at >> 16);
  r.dx = uint16_t(at);
  r.ax = 0x4200;
  dos::Int(0x21);

  // Limits the read to the entry, as the archive goes on behind it: at position 900 of 1000 bytes,
  // a request for 512 becomes 100.
  uint32_t n = ReadableBytes(slot.position, in.cx, entry.size);
  dos::Registers out = in;
  if (n == 0) {
    out.ax = 0;
    return Succeed(b, out);
  }
  r.bx = archiveHandle;
  r.cx = uint16_t(n);
  r.ds = in.ds;
  r.dx = in.dx;
  r.set_ah(0x3F);
  dos::Int(0x21);
  // On an error the caller gets DOS's code and the position stays where it was.
  if (r.carry()) return Fail(b, in, r.ax);
  uint16_t read = r.ax;
  // Advances by what DOS delivered, which may be less than was asked for.
  slot.position += read;
  out.ax = read;
  Succeed(b, out);
}

void Seek(dos::Bus& b, const dos::Registers& in, Slot& slot) {
  // Unsigned wrap-around makes negative distances work: FFFF:FFF0h from the end of a 1000-byte
  // entry gives 984. The result is not limited to the entry; ReadableBytes deals with positions
  // outside it.
  uint32_t distance = uint32_t(in.cx) << 16 | in.dx;
  switch (in.al()) {
    case 0:
      slot.position = distance;
      break;
    case 1:
      slot.position += distance;
      break;
    case 2:
      slot.position = ArchiveEntryAt(slot.entry).size + distance;
      break;
    default:
      return Chain(b, in);
  }
  dos::Registers out = in;
  out.dx = uint16_t(slot.position >> 16);
  out.ax = uint16_t(slot.position);
  Succeed(b, out);
}

// Reports a disk file on the current drive, which function 19h returns in AL with 0 for A. On
// drive C the answer is 42h.
void DeviceInformation(dos::Bus& b, const dos::Registers& in) {
  b.regs().set_ah(0x19);
  dos::Int(0x21);
  dos::Registers out = in;
  out.ax = out.dx = uint16_t(kDiskFileNotWritten + b.regs().al());
  Succeed(b, out);
}

}  // namespace

void SetRedirectTarget(dos::FarPtr chained, uint16_t handle) {
  chainedVector = chained;
  archiveHandle = handle;
}

void ResetOpenFileTable() {
  slots = {};
}

void RedirectionHandler(dos::Bus& b) {
  // A copy, because the nested INT 21h calls overwrite the live registers.
  const dos::Registers in = b.regs();
  const uint8_t function = in.ah();
  if (function == 0x3D || in.ax == 0x4300) {
    int entry = MatchArchiveName({in.ds, in.dx});
    if (entry < 0) return Chain(b, in);
    return function == 0x3D ? Open(b, in, entry) : GetAttributes(b, in);
  }
  // Tested only after the name calls, which carry no handle in BX. Other functions may have this
  // bit set in BL by chance, so the function number is checked as well.
  if (!(in.bl() & kVirtualHandleBit)) return Chain(b, in);
  if (function != 0x3E && function != 0x3F && function != 0x42 && in.ax != 0x4400)
    return Chain(b, in);

  Slot* slot = SlotOf(in);
  if (!slot) return Fail(b, in, kErrorInvalidHandle);
  // The filter above leaves only 4400h for the default case.
  switch (function) {
    case 0x3E:
      slot->entry = kFreeSlot;
      return Succeed(b, in);
    case 0x3F:
      return Read(b, in, *slot);
    case 0x42:
      return Seek(b, in, *slot);
    default:
      return DeviceInformation(b, in);
  }
}

}  // namespace launcher
