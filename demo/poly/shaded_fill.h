// Colour-interpolating (Gouraud) convex polygons into the DrawSurface: the
// colour runs linearly along the edges and then along each row. A colour value
// is a palette index plus a shade; only its low 8 bits reach the pixels. The
// bottom row of a polygon is not drawn, so two polygons sharing an edge do not
// paint it twice. Corners, closing repeat and the fast/clipped split as for the
// single-colour fills.
#pragma once

#include <cstdint>

namespace demo {

struct ShadedPoint {
  int16_t column;
  int16_t row;
  uint16_t colour;
};

void FillShadedPolygon(int16_t n, const ShadedPoint* points);
void FillShadedPolygonClipped(int16_t n, const ShadedPoint* points);

// One row of n pixels from dest, colour c0 to c1 in 8.8 fixed point: the
// accumulator starts at c0 * 256 + 127 and grows by ((c1 - c0) * 256) / n, both
// in 16 bits. Nothing when n <= 0.
void DrawShadedSpan(uint8_t* dest, int16_t n, int16_t pixels, uint8_t c0, uint8_t c1);

}  // namespace demo
