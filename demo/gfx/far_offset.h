// Moving along a far block: the offset wraps at 64 KiB as a 16-bit register does.
#pragma once

#include <cstdint>

#include "doslib/program.h"

namespace demo {

inline dos::FarPtr Advance(dos::FarPtr p, uint32_t bytes) {
  return {p.seg, uint16_t(p.off + bytes)};
}

// Offset of column x, row y in a 320-wide block.
inline uint16_t PixelOffset(int16_t x, int16_t y) {
  return uint16_t(y * 320 + x);
}

}  // namespace demo
