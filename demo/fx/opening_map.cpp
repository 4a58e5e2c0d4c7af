/*
 * Makes a fractal height map and blurs it in place with three widely spaced samples.
 */
#include "demo/fx/opening_map.h"

#include "demo/fx/height_map.h"
#include "doslib/far_memory.h"

namespace demo {

void BuildOpeningMap(ImageBuffer& map) {
  AllocHeightMap(map);
  FractalSubdivide(0, 0, kHeightMapSide, kHeightMapSide, map);
  SmoothOpeningMap(dos::HostPtr(map.pixels));
}

void SmoothOpeningMap(uint8_t* cells) {
  constexpr uint16_t kWeight = 80;
  for (uint32_t x = 0; x < kHeightMapSide; ++x)
    for (uint32_t y = 0; y < kHeightMapSide; ++y) {
      const uint16_t i = uint16_t(x + 256 * y);
      if (i > kLastStoredCell) continue;
      // Three cells of 255 give 61200, so the sum fits 16 bits. Past the first columns, the sample
      // two columns left is already blurred while the one four columns right is usually still raw,
      // so the loop order shapes the result.
      const uint16_t sum =
          uint16_t(cells[i] * kWeight + cells[StoredCell(uint16_t(i + 766))] * kWeight +
                   cells[StoredCell(uint16_t(i - 508))] * kWeight);
      cells[i] = uint8_t(sum >> 8);
    }
}

}  // namespace demo
