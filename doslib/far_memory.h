// Memory: far blocks from DOS (INT 21h 48h/49h) and the near heap inside the
// program's data segment.
#pragma once

#include <cstdint>

#include "doslib/program.h"

namespace dos {

// A block of at least `bytes` bytes at offset 0 of its own segment; {0, 0} when
// DOS has no block that large.
FarPtr FarAlloc(uint32_t bytes);
void FarFree(FarPtr block);
// Largest block DOS could give now, in bytes.
uint32_t FarMaxAvail();

// Near memory: an offset in the data segment, 0 when the heap is exhausted.
uint16_t NearAlloc(uint16_t bytes);
void NearFree(uint16_t offset);

// Host view of machine memory, for the program's own work on its own blocks.
inline uint8_t* HostPtr(FarPtr p) {
  return bus().Linear(p.seg, p.off);
}
inline uint8_t* HostPtr(uint16_t nearOffset) {
  return bus().Linear(DataSegment(), nearOffset);
}

}  // namespace dos
