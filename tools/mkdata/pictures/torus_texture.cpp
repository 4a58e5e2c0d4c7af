// The torus's mosaic: square tiles of lapis and teal set with gold and rose
// stars, tiling in both directions. The textured renderer shades it through a
// table that looks up, for every light level, the nearest palette colour; so
// the palette holds four hues, each in 64 steps from black through the hue to
// near white, and the tiles use the middle steps.
#include <cmath>

#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/noise.h"
#include "tools/mkdata/pictures/quantize.h"

namespace mkdata {
namespace {

using art::Hex;
using art::Rgb;

constexpr Rgb kHues[4] = {Hex(0xD4A03A), Hex(0xC2485E), Hex(0x2A8C9A), Hex(0x3A4CA8)};

Rgb Tile(int x, int y) {
  // 8 x 8 tiles of 32 texels; coordinates inside a tile from -1 to 1.
  const int tx = x / 32, ty = y / 32;
  const double u = (x % 32 + 0.5) / 16.0 - 1, v = (y % 32 + 0.5) / 16.0 - 1;
  const bool even = (tx + ty) % 2 == 0;
  const Rgb field = even ? kHues[3] : kHues[2];
  const Rgb inlay = even ? kHues[0] : kHues[1];
  // An eight-pointed star: the larger of two squares, one turned by 45 degrees.
  const double square = std::max(std::abs(u), std::abs(v));
  const double diamond = (std::abs(u) + std::abs(v)) / std::sqrt(2.0);
  const double star = std::min(square, diamond);
  const double grout = std::max(std::abs(u), std::abs(v));
  const double speckle = 0.85 + 0.3 * art::Fractal(x / 6.0, y / 6.0, 3, 41, 43);
  Rgb c = field * speckle;
  if (star < 0.55) c = inlay * (1.0 + 0.25 * (0.55 - star));
  if (star < 0.2) c = kHues[(tx + ty + 1) % 2 == 0 ? 0 : 1] * 1.2;
  if (std::abs(star - 0.55) < 0.06) c = Hex(0xF0E6C8) * 0.9;
  if (grout > 0.9) c = Hex(0x2A2620);
  return c * 0.75;
}

}  // namespace

Image MakeTorusTexture() {
  art::Canvas canvas(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) canvas.At(x, y) = Tile(x, y);
  Image image = art::BlankImage(canvas);
  for (int h = 0; h < 4; ++h) {
    const Rgb hue = kHues[h];
    art::SetRamp(image, 64 * h, 64,
                 {Hex(0x000000), hue * 0.5, hue, art::Mix(hue, Hex(0xFFFFFF), 0.45),
                  art::Mix(hue, Hex(0xFFFFFF), 0.9)});
  }
  art::MapPixels(image, canvas, art::Entries(0, 256), {}, art::Dither::kOrdered);
  return image;
}

}  // namespace mkdata
