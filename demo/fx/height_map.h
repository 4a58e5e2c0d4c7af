// HeightMap: a 256 x 256 byte field that wraps around in both directions, held
// in an ImageBuffer (with a palette nobody uses) and filled by midpoint
// subdivision, so that the field tiles without a seam.
//
// The block stores 65534 cells: cells (254, 255) and (255, 255), indices 65534
// and 65535, do not exist, and every read or write of them goes to cell 65533,
// (253, 255), instead. Cell value 0 means "not computed yet"; the generator
// writes only 2 .. 250.
#pragma once

#include <cstdint>

#include "demo/gfx/image_buffer.h"

namespace demo {

constexpr uint16_t kHeightMapSide = 256;
constexpr uint16_t kLastStoredCell = 65533;

// The stored cell for a 16-bit index: 65534 and 65535 fold onto 65533.
inline uint16_t StoredCell(uint16_t index) {
  return index > kLastStoredCell ? kLastStoredCell : index;
}

// Index of cell (x, y) in a map of the given width: (y * width + x mod 256)
// modulo 65536, so x = 256 is column 0 and y = 256 is row 0 of a 256-wide map.
inline uint16_t CellIndex(uint16_t x, uint16_t y, uint16_t width) {
  return uint16_t(y * width + (x & 0xFF));
}

// The map as a 256 x 256 ImageBuffer with all 65534 cells 0; "No hay memoria
// suficiente" when it cannot be had. The record must be empty.
void AllocHeightMap(ImageBuffer& map);

// The mean of the corners plus a random offset: one RandomNumber r, then
// u = floor(r * 10d / 32768) and (sum + 5d - u) / k truncated, held to 2 .. 250.
// sum and d are signed 16-bit, k is 2 (an edge) or 4 (a centre).
uint8_t FractalValue(int16_t sum, int16_t d, int16_t k);

// Fills the square with corners (x0, y0) and (x1, y1), x1 - x0 = y1 - y0 a power
// of two: the four edge midpoints that are still 0 (top, left, right, bottom),
// then the centre whatever it held, then the four quarters depth first (top
// left, top right, bottom left, bottom right). That order fixes the order of
// the random draws and so the map.
void FractalSubdivide(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, const ImageBuffer& map);

}  // namespace demo
