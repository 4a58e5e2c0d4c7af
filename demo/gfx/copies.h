// Block copies between 320-wide pixel blocks and to video memory at A000h.
// None of them waits for the retrace: a copy may tear.
#pragma once

#include <cstdint>

#include "demo/gfx/screen.h"

namespace demo {

// n bytes, split as FillBytes splits: byte, word, then double words. The blocks
// do not overlap.
void CopyBytes(FarPtr dest, FarPtr source, uint16_t n);
// The rectangle (x0, y0, x1, y1), half-open, to the same place in dest.
void CopyRect(FarPtr dest, FarPtr source, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
// 16000 double-word moves of the block to A000h:0000h.
void PresentFrame(FarPtr pixels);
void PresentRect(FarPtr pixels, int16_t x0, int16_t y0, int16_t x1, int16_t y1);

}  // namespace demo
