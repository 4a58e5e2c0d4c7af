// The torus's mosaic, made for the way the renderer lays it on: the ring as
// seen from the front fills the square, so circles about the centre run around
// the ring and lines from the centre go round the tube, and the far side of the
// ring shows the same texels as the near side. The design is a ring of sixteen
// segments like a lifebuoy's: on the crest of the tube lapis and teal fields
// set with gold and rose stars, on the inner and outer rims warm bands, all
// parted by dark grout. Where the rims turn edge-on the mapping stretches the
// texture across them, so there the design changes only from segment to
// segment, never along the radius, and the stretch shows as clean colour.
//
// The shade table looks up, for every light level, the nearest palette colour;
// so the palette holds four hues, each in 64 steps from black through the hue
// to near white, and the mosaic uses the middle steps. Every segment is the
// mirror image of the one opposite the square's edges, so the texture tiles.
#include <cmath>
#include <numbers>

#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/noise.h"
#include "tools/mkdata/pictures/quantize.h"

namespace mkdata {
namespace {

using art::Hex;
using art::Rgb;

constexpr Rgb kGold = Hex(0xD4A03A), kRose = Hex(0xC2485E), kTeal = Hex(0x2A8C9A),
              kLapis = Hex(0x3A4CA8);
constexpr Rgb kHues[4] = {kGold, kRose, kTeal, kLapis};
constexpr Rgb kGrout = Hex(0x1E1A16), kCream = Hex(0xF0E6C8);

constexpr int kSegments = 16;
// Radii in texels from the centre of the square. The ring's inner rim lies at
// about 39, the crest of its near side at 90 and of its far side at 77, the
// outer rim at 127.
constexpr double kInnerBand = 52, kOuterBand = 114, kStarRadius = 84, kStarSize = 14;
constexpr double kGroutHalfWidth = 1.2;

// An eight-pointed star of size 1 around (0, 0): the larger of two squares, one
// turned by 45 degrees; below 1 inside.
double Star(double u, double v) {
  const double square = std::max(std::abs(u), std::abs(v));
  const double diamond = (std::abs(u) + std::abs(v)) / std::sqrt(2.0);
  return std::min(square, diamond) / 0.7;
}

Rgb Mosaic(int x, int y) {
  const double dx = x + 0.5 - 128, dy = y + 0.5 - 128;
  const double radius = std::hypot(dx, dy);
  // The angle in segments, segment 0 centred on the right.
  const double turn = std::atan2(dy, dx) / (2 * std::numbers::pi) * kSegments;
  const double nearest = std::round(turn);
  const int segment = (int(nearest) % kSegments + kSegments) % kSegments;
  const bool even = segment % 2 == 0;
  const double segmentWidth = 2 * std::numbers::pi / kSegments * radius;
  const double across = (turn - nearest) * segmentWidth;  // texels from the centre line

  // Tesserae of about four texels, each a little lighter or darker.
  const int rings = int(radius / 4);
  const int perSegment = std::max(1, int(std::lround(segmentWidth / 4)));
  const int cell = int(std::floor((turn + kSegments + 0.5) * perSegment));
  const double tessera = 0.9 + 0.2 * art::Hash(rings, cell, 53);

  const bool grout = std::abs(std::abs(across) - segmentWidth / 2) < kGroutHalfWidth ||
                     std::abs(radius - kInnerBand) < kGroutHalfWidth ||
                     std::abs(radius - kOuterBand) < kGroutHalfWidth;
  if (grout) return kGrout;
  if (radius < kInnerBand || radius > kOuterBand) return (even ? kRose : kGold) * (0.8 * tessera);

  Rgb c = (even ? kLapis : kTeal) * tessera;
  const double star = Star(across / kStarSize, (radius - kStarRadius) / kStarSize);
  if (star < 1) c = (even ? kGold : kRose) * (1.0 + 0.2 * (1 - star));
  if (star < 0.3) c = (even ? kRose : kGold) * 1.1;
  if (std::abs(star - 1) < 0.09) c = kCream * 0.9;
  return c * 0.8;
}

}  // namespace

Image MakeTorusTexture() {
  art::Canvas canvas(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) canvas.At(x, y) = Mosaic(x, y);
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
