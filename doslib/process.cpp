/*
 * Runs a child program by building the DOS parameter block in the near heap and passing it, with
 * the name, in registers; the exit code is fetched by a separate call afterwards.
 */
#include "doslib/process.h"

#include "doslib/far_memory.h"
#include "doslib/file_stream.h"
#include "doslib/interrupts.h"
#include "doslib/near_string.h"

namespace dos {

namespace {

constexpr uint16_t kErrorNoMemory = 8;
constexpr uint16_t kParameterBlockSize = 14;
constexpr uint16_t kFirstFcb = 0x5C;
constexpr uint16_t kSecondFcb = 0x6C;

}  // namespace

bool Exec(const char* name, FarPtr commandTail) {
  NearString path(name);
  uint16_t block = NearAlloc(kParameterBlockSize);
  if (!path.ok() || !block) {
    if (block) NearFree(block);
    SetLastDosError(kErrorNoMemory);
    return false;
  }
  // Environment 0: the child gets a copy of ours.
  Bus& b = bus();
  uint16_t ds = DataSegment();
  // Each far pointer is stored offset first: the tail at 2, the FCBs at 6 and 10, which makes 14
  // bytes.
  b.WriteWord(ds, block, 0);
  b.WriteWord(ds, uint16_t(block + 2), commandTail.off);
  b.WriteWord(ds, uint16_t(block + 4), commandTail.seg);
  b.WriteWord(ds, uint16_t(block + 6), kFirstFcb);
  b.WriteWord(ds, uint16_t(block + 8), PspSegment());
  b.WriteWord(ds, uint16_t(block + 10), kSecondFcb);
  b.WriteWord(ds, uint16_t(block + 12), PspSegment());

  Registers& r = regs();
  r.ds = ds;
  r.dx = path.offset();
  r.es = ds;
  r.bx = block;
  r.ax = 0x4B00;
  bool ok = Int21(0x4B);
  uint16_t error = r.ax;
  // EXEC can come back with registers changed, so DS and ES are pointed at our data again.
  r.ds = ds;
  r.es = ds;
  NearFree(block);
  if (!ok) SetLastDosError(error);
  return ok;
}

uint8_t ChildExitCode() {
  Int21(0x4D);
  return regs().al();
}

}  // namespace dos
