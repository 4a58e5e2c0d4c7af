/*
 * Paints soft round shapes by visiting a square of pixels around the centre; the canvas drops
 * those outside its edges.
 */
#include "tools/mkdata/pictures/canvas.h"

#include <cmath>

namespace mkdata::art {

void AddGlow(Canvas& canvas, double cx, double cy, double radius, Rgb colour) {
  // At three radii the light has fallen to exp(-9), about 0.0001, so the cut-off does not show.
  const int reach = static_cast<int>(std::ceil(radius * 3));
  for (int y = int(cy) - reach; y <= int(cy) + reach; ++y) {
    for (int x = int(cx) - reach; x <= int(cx) + reach; ++x) {
      const double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (radius * radius);
      canvas.Add(x, y, colour * std::exp(-d2));
    }
  }
}

void FillDisc(Canvas& canvas, double cx, double cy, double radius, Rgb colour, double alpha) {
  const int reach = static_cast<int>(std::ceil(radius + 1));
  for (int y = int(cy) - reach; y <= int(cy) + reach; ++y) {
    for (int x = int(cx) - reach; x <= int(cx) + reach; ++x) {
      // Measured from the pixel's centre; coverage falls from 1 to 0 across one pixel at the rim.
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      canvas.Blend(x, y, colour, alpha * Clamp01(radius - d + 0.5));
    }
  }
}

}  // namespace mkdata::art
