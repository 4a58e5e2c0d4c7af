/*
 * Reads a file with the INT 21h calls a DOS program would make, passing arguments and results in
 * the CPU's registers. The outer function opens and closes the file and restores the registers;
 * the inner one allocates a DOS buffer, copies the file out of it chunk by chunk, and frees it
 * whether or not the reads succeed.
 */
#include "machine/music_driver_file.h"

#include <algorithm>

#include "machine/dos_error.h"

namespace tovek {

namespace {

constexpr uint16_t kBufferParagraphs = 0x100;  // 4 KiB read at a time
constexpr uint16_t kBufferBytes = kBufferParagraphs * 16;

// INT 21h with AH = function; true when DOS reports success (carry clear).
bool DosCall(Bus& bus, uint8_t function) {
  bus.regs().set_ah(function);
  bus.Interrupt(0x21);
  return !bus.regs().carry();
}

std::optional<std::vector<uint8_t>> ReadOpenFile(Bus& bus, uint16_t handle, size_t limit,
                                                 std::string* why) {
  Registers& r = bus.regs();
  r.bx = kBufferParagraphs;
  if (!DosCall(bus, 0x48)) {
    *why = DosErrorText(r.ax);
    return std::nullopt;
  }
  // Kept at once, since later DOS calls overwrite AX.
  const uint16_t buffer = r.ax;
  std::optional<std::vector<uint8_t>> file(std::in_place);
  for (;;) {
    r.bx = handle;
    r.cx = kBufferBytes;
    r.ds = buffer;
    r.dx = 0;
    if (!DosCall(bus, 0x3F)) {
      *why = "read failed: " + DosErrorText(r.ax);
      file.reset();
      break;
    }
    const uint16_t got = std::min(r.ax, kBufferBytes);
    // A successful read of zero bytes is how DOS reports the end of the file.
    if (got == 0) break;
    // Checked before the chunk is added; a file of exactly `limit` bytes still passes.
    if (file->size() + got > limit) {
      *why = "longer than " + std::to_string(limit) + " bytes";
      file.reset();
      break;
    }
    const uint8_t* bytes = bus.Linear(buffer, 0);
    file->insert(file->end(), bytes, bytes + got);
  }
  r.es = buffer;
  DosCall(bus, 0x49);
  return file;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadFileThroughDos(Bus& bus, FarPtr name, size_t limit,
                                                       std::string* why) {
  Registers& r = bus.regs();
  const Registers saved = r;
  r.ds = name.seg;
  r.dx = name.off;
  r.set_al(0x00);  // read only
  std::optional<std::vector<uint8_t>> file;
  if (DosCall(bus, 0x3D)) {
    const uint16_t handle = r.ax;
    file = ReadOpenFile(bus, handle, limit, why);
    r.bx = handle;
    // The close is made even after a failed read, but its own failure is reported only when there
    // is a file to lose, so an earlier reason in `why` stays.
    if (!DosCall(bus, 0x3E) && file) {
      *why = "close failed: " + DosErrorText(r.ax);
      file.reset();
    }
  } else {
    *why = DosErrorText(r.ax);
  }
  r = saved;
  return file;
}

}  // namespace tovek
