// The pool floor under the ripples: rounded pebbles set in dark grout, seen
// through clear water with the bright web of caustics on them. Everything
// repeats every 256 texels, as the ripple scene wraps the floor both ways.
#include <cmath>

#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/noise.h"
#include "tools/mkdata/pictures/quantize.h"

namespace mkdata {
namespace {

using art::Hex;
using art::Rgb;

constexpr int kCells = 8;  // pebbles per row and column, jittered
constexpr double kCell = 256.0 / kCells;

struct Nearest {
  double first = 1e9, second = 1e9;
  int cell = 0;
};

// Distances to the nearest two pebble centres, measured around the wrap.
Nearest Pebbles(double x, double y) {
  Nearest n;
  const int cx = static_cast<int>(x / kCell), cy = static_cast<int>(y / kCell);
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const int gx = cx + dx, gy = cy + dy;
      const int wx = (gx % kCells + kCells) % kCells, wy = (gy % kCells + kCells) % kCells;
      const double px = (gx + 0.2 + 0.6 * art::Hash(wx, wy, 3)) * kCell;
      const double py = (gy + 0.2 + 0.6 * art::Hash(wx, wy, 4)) * kCell;
      const double d = std::hypot((x - px) * (0.8 + 0.4 * art::Hash(wx, wy, 5)), y - py);
      if (d < n.first) {
        n.second = n.first;
        n.first = d;
        n.cell = wy * kCells + wx;
      } else if (d < n.second) {
        n.second = d;
      }
    }
  }
  return n;
}

Rgb Floor(int x, int y) {
  const Nearest n = Pebbles(x + 0.5, y + 0.5);
  const double edge = n.second - n.first;  // 0 on the border between two pebbles
  const double tone = art::Hash(n.cell, 0, 8);
  const Rgb stone =
      art::Gradient({Hex(0x5C6E78), Hex(0x8A8070), Hex(0x4E7C80), Hex(0xA89880)}, tone);
  const double dome = art::Smooth(0, 6, edge);
  const double grain = art::Fractal(x / 5.0, y / 5.0, 3, 12, 51);
  Rgb c = stone * (0.5 + 0.45 * dome + 0.1 * grain);
  c = art::Mix(Hex(0x143A44), c, art::Smooth(0.5, 3.5, edge));
  // Caustics: the bright ridges of wrapped noise.
  const double wave = art::Fractal(x / 32.0, y / 32.0, 3, 77, 8);
  const double caustic = std::pow(1 - std::abs(2 * wave - 1), 8);
  c = c + Hex(0x9CF0E8) * (0.5 * caustic);
  // The water tints everything teal.
  return art::Mix(c, Hex(0x0E5A6A), 0.35);
}

}  // namespace

Image MakeRippleTexture() {
  art::Canvas canvas(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) canvas.At(x, y) = Floor(x, y);
  return art::Reduce(canvas, art::Dither::kOrdered);
}

}  // namespace mkdata
