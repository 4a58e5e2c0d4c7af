// The raw handle calls of INT 21h, each leaving DS as the program keeps it.
#include <cstring>

#include "doslib/file_stream.h"
#include "doslib/interrupts.h"
#include "doslib/near_string.h"

namespace dos {

namespace {

constexpr uint16_t kErrorNoMemory = 8;
uint16_t lastError = 0;

bool Call(uint8_t function) {
  if (Int21(function)) return true;
  lastError = regs().ax;
  return false;
}

}  // namespace

uint16_t LastDosError() {
  return lastError;
}
void SetLastDosError(uint16_t code) {
  lastError = code;
}

namespace {

// A call that takes an ASCIIZ name in DS:DX, with AX = function << 8 | al.
bool CallWithName(const char* name, uint8_t function, uint8_t al) {
  NearString path(name);
  if (!path.ok()) {
    lastError = kErrorNoMemory;
    return false;
  }
  Registers& r = regs();
  r.ds = DataSegment();
  r.dx = path.offset();
  r.ax = uint16_t(function << 8 | al);
  return Call(function);
}

}  // namespace

bool DosOpen(const char* name, uint8_t accessCode, uint16_t* handle) {
  if (!CallWithName(name, 0x3D, accessCode)) return false;
  *handle = regs().ax;
  return true;
}

bool DosGetAttributes(const char* name, uint16_t* attributes) {
  if (!CallWithName(name, 0x43, 0x00)) return false;
  *attributes = regs().cx;
  return true;
}

bool DosDeviceInfo(uint16_t handle, uint16_t* info) {
  Registers& r = regs();
  r.bx = handle;
  r.ax = 0x4400;
  if (!Call(0x44)) return false;
  *info = r.dx;
  return true;
}

bool DosClose(uint16_t handle) {
  regs().bx = handle;
  return Call(0x3E);
}

namespace {

// Read (3Fh) and write (40h): BX handle, CX count, DS:DX buffer, AX bytes moved.
bool Transfer(uint8_t function, uint16_t handle, FarPtr buffer, uint16_t count, uint16_t* moved) {
  Registers& r = regs();
  uint16_t ds = r.ds;
  r.bx = handle;
  r.cx = count;
  r.ds = buffer.seg;
  r.dx = buffer.off;
  bool ok = Call(function);
  r.ds = ds;
  if (ok) *moved = r.ax;
  return ok;
}

}  // namespace

bool DosRead(uint16_t handle, FarPtr buffer, uint16_t count, uint16_t* read) {
  return Transfer(0x3F, handle, buffer, count, read);
}

bool DosWrite(uint16_t handle, FarPtr buffer, uint16_t count, uint16_t* written) {
  return Transfer(0x40, handle, buffer, count, written);
}

bool DosSeek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t* position) {
  Registers& r = regs();
  uint32_t distance = uint32_t(offset);
  r.bx = handle;
  r.cx = uint16_t(distance >> 16);
  r.dx = uint16_t(distance);
  r.set_al(origin);
  if (!Call(0x42)) return false;
  if (position) *position = uint32_t(r.dx) << 16 | r.ax;
  return true;
}

}  // namespace dos
