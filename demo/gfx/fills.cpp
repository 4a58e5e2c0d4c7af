/*
 * Fills memory through the bus with one colour. ClearSurface and FillRect set FillColour first,
 * because FillBytes takes its colour from there and not from an argument.
 */
#include "demo/gfx/fills.h"

#include "demo/gfx/far_offset.h"

namespace demo {

void FillBytes(FarPtr dest, uint16_t n) {
  // The colour in all four bytes, so one pattern serves every store width: 0x12 gives 0x12121212.
  uint32_t pattern = FillColour * 0x01010101u;
  dos::Bus& bus = dos::bus();
  if (n & 1) {
    bus.RepStos(dest, pattern, 1, 1);
    dest = Advance(dest, 1);
  }
  if (n & 2) {
    bus.RepStos(dest, pattern, 1, 2);
    dest = Advance(dest, 2);
  }
  if (n / 4) bus.RepStos(dest, pattern, n / 4u, 4);
}

void ClearSurface(uint8_t colour) {
  FillColour = colour;
  FillBytes(DrawSurface, kScreenBytes);
}

void FillRect(uint8_t colour, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  FillColour = colour;
  // Without this test a reversed rectangle would wrap to a huge unsigned width.
  if (x1 <= x0) return;
  uint16_t width = uint16_t(x1 - x0);
  for (int16_t y = y0; y < y1; ++y) FillBytes(Advance(DrawSurface, PixelOffset(x0, y)), width);
}

void FillDwords(FarPtr dest, int16_t count, uint16_t high, uint16_t low) {
  if (count <= 0) return;
  dos::bus().RepStos(dest, uint32_t(high) << 16 | low, uint32_t(count), 4);
}

}  // namespace demo
