#include "demo/fx/height_map.h"

#include <cstring>

#include "demo/fx/random_number.h"
#include "demo/runtime/fatal_error.h"
#include "doslib/far_memory.h"

namespace demo {

namespace {

constexpr int16_t kHighest = 250;
constexpr int16_t kLowest = 2;

struct Cells {
  uint8_t* bytes;
  uint16_t width;

  uint8_t& operator()(uint16_t x, uint16_t y) const {
    return bytes[StoredCell(CellIndex(x, y, width))];
  }
};

// An edge midpoint is computed once: the square on the other side of the edge
// (or of the wrapped border) finds it set and leaves it.
void SetIfEmpty(uint8_t& cell, int sum, int16_t d) {
  if (cell == 0) cell = FractalValue(int16_t(sum), d, 2);
}

void Subdivide(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, const Cells& cell) {
  if (int16_t(x1 - x0) < 2 && int16_t(y1 - y0) < 2) return;
  const int c00 = cell(x0, y0), c10 = cell(x1, y0), c01 = cell(x0, y1), c11 = cell(x1, y1);
  const uint16_t xm = uint16_t(x0 + x1) >> 1;
  const uint16_t ym = uint16_t(y0 + y1) >> 1;
  const int16_t d = int16_t((x1 - x0) + (y1 - y0));
  SetIfEmpty(cell(xm, y0), c00 + c10, d);
  SetIfEmpty(cell(x0, ym), c00 + c01, d);
  SetIfEmpty(cell(x1, ym), c10 + c11, d);
  SetIfEmpty(cell(xm, y1), c01 + c11, d);
  cell(xm, ym) = FractalValue(int16_t(c00 + c10 + c01 + c11), d, 4);
  Subdivide(x0, y0, xm, ym, cell);
  Subdivide(xm, y0, x1, ym, cell);
  Subdivide(x0, ym, xm, y1, cell);
  Subdivide(xm, ym, x1, y1, cell);
}

}  // namespace

void AllocHeightMap(ImageBuffer& map) {
  if (!AllocImage(map, kHeightMapSide, kHeightMapSide)) FatalError(kNoMemory);
  std::memset(dos::HostPtr(map.pixels), 0, kLastStoredCell + 1);
}

uint8_t FractalValue(int16_t sum, int16_t d, int16_t k) {
  const int32_t r = RandomNumber();
  // The product in 32 bits; the shift is the floor of the division by 32768.
  const int32_t u = (r * int32_t(int16_t(10 * d))) >> 15;
  const int16_t v = int16_t(int16_t(sum + 5 * d - u) / k);
  if (v > kHighest) return uint8_t(kHighest);
  if (v < kLowest) return uint8_t(kLowest);
  return uint8_t(v);
}

void FractalSubdivide(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, const ImageBuffer& map) {
  Subdivide(x0, y0, x1, y1, Cells{dos::HostPtr(map.pixels), map.width});
}

}  // namespace demo
