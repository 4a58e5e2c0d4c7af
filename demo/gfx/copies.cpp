/*
 * Copies pixels through the bus with repeated moves, as byte runs, rectangles or whole frames.
 * Rectangles are copied row by row through CopyBytes, while a full frame goes out as a single run
 * of double words.
 */
#include "demo/gfx/copies.h"

#include "demo/gfx/far_offset.h"

namespace demo {

void CopyBytes(FarPtr dest, FarPtr source, uint16_t n) {
  dos::Bus& bus = dos::bus();
  // Odd sizes are dealt with first: 7 bytes go as 1, then 2, then one double word.
  if (n & 1) {
    bus.RepMovs(dest, source, 1, 1);
    dest = Advance(dest, 1);
    source = Advance(source, 1);
  }
  if (n & 2) {
    bus.RepMovs(dest, source, 1, 2);
    dest = Advance(dest, 2);
    source = Advance(source, 2);
  }
  if (n / 4) bus.RepMovs(dest, source, n / 4u, 4);
}

void CopyRect(FarPtr dest, FarPtr source, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  // Without this test a negative width would wrap to a huge unsigned count.
  if (x1 <= x0) return;
  uint16_t width = uint16_t(x1 - x0);
  for (int16_t y = y0; y < y1; ++y) {
    // One offset serves both blocks, so source and destination must share the screen's row layout.
    uint16_t at = PixelOffset(x0, y);
    CopyBytes(Advance(dest, at), Advance(source, at), width);
  }
}

void PresentFrame(FarPtr pixels) {
  dos::bus().RepMovs(kVideoMemory, pixels, kScreenBytes / 4u, 4);
}

void PresentRect(FarPtr pixels, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  CopyRect(kVideoMemory, pixels, x0, y0, x1, y1);
}

}  // namespace demo
