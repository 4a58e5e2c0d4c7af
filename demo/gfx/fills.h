// Fills of the DrawSurface and of any far block, 32 bits at a time with at most
// one byte and one word for the remainder. Each part is one string store on the
// bus, so stores into video memory are metered like the copies.
#pragma once

#include <cstdint>

#include "demo/gfx/screen.h"

namespace demo {

// Stores FillColour into n bytes from dest: a byte if n is odd, then a word if
// bit 1 of n is set, then n / 4 double words, each continuing where the last
// ended.
void FillBytes(FarPtr dest, uint16_t n);
// FillColour = colour; all 64000 bytes of the DrawSurface.
void ClearSurface(uint8_t colour);
// FillColour = colour; columns x0..x1-1 of rows y0..y1-1 of the DrawSurface.
void FillRect(uint8_t colour, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
// count copies of the 32-bit value high:low at dest; nothing when count <= 0.
void FillDwords(FarPtr dest, int16_t count, uint16_t high, uint16_t low);

}  // namespace demo
