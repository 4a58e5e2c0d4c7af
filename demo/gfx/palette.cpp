/*
 * Moves whole colour tables to and from the DAC by two routes: BIOS calls on a table in the data
 * segment, and direct port writes. The BIOS route shares one near block, allocated on first use
 * and then reused, so SetPalette and ReadDac overwrite each other's contents.
 */
#include "demo/gfx/palette.h"

#include <cstring>

#include "demo/gfx/image_buffer.h"
#include "demo/gfx/screen.h"
#include "demo/runtime/fatal_error.h"
#include "demo/runtime/kept_fresh.h"
#include "doslib/far_memory.h"
#include "doslib/interrupts.h"

namespace demo {

namespace {

constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;

uint16_t dacBlock = 0;

KeptFresh freshDacBlock(dacBlock);

// The table that INT 10h reads from or writes to: it must be in machine memory.
uint16_t DacBlock() {
  if (dacBlock == 0) dacBlock = dos::NearAlloc(kPaletteBytes);
  if (dacBlock == 0) FatalError(kNoMemory);
  return dacBlock;
}

void DacBlockCall(uint16_t function, uint16_t block) {
  dos::Registers& r = dos::regs();
  // The registers are shared with the rest of the program, so ES is put back after the call.
  uint16_t es = r.es;
  r.ax = function;
  r.bx = 0;
  r.cx = 256;
  r.es = dos::DataSegment();
  r.dx = block;
  dos::Int(0x10);
  r.es = es;
}

}  // namespace

void SetPalette(const uint8_t* palette) {
  uint16_t block = DacBlock();
  uint8_t* dac = dos::HostPtr(block);
  for (int i = 0; i < kPaletteComponents; ++i) dac[i] = uint8_t(palette[i] >> 2);
  // The table is converted before the wait, so the BIOS call starts right at the retrace.
  WaitRetrace();
  DacBlockCall(0x1012, block);
}

void WriteDac(const uint8_t* dac) {
  WaitRetrace();
  dos::Bus& bus = dos::bus();
  for (int i = 0; i < 256; ++i) {
    bus.Out(kDacWriteIndexPort, uint8_t(i));
    bus.Out(kDacDataPort, dac[3 * i]);
    bus.Out(kDacDataPort, dac[3 * i + 1]);
    bus.Out(kDacDataPort, dac[3 * i + 2]);
  }
}

void ReadDac(uint8_t* dac) {
  uint16_t block = DacBlock();
  DacBlockCall(0x1017, block);
  // Copied out because the next BIOS transfer reuses the block.
  std::memcpy(dac, dos::HostPtr(block), kPaletteComponents);
}

}  // namespace demo
