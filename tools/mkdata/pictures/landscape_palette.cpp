// The landscape's colours. The scene draws only indices: the sky by screen
// row (0 at the top, the horizon near 30), the water by depth (dark near,
// light far) in 0-127, the land in 128-255 from far and shadowed to near, lit
// and high. So 0-127 is one gradient from the night above to the dawn haze at
// the far water, and 128-255 runs from dark blue-green through grass, ochre
// and rock to snow. The pixels show a small view of how they meet.
#include <cmath>

#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/noise.h"
#include "tools/mkdata/pictures/quantize.h"

namespace mkdata {
namespace {

using art::Hex;
using art::Rgb;

struct Stop {
  int index;
  Rgb colour;
};

void SetStops(Image& image, std::initializer_list<Stop> stops) {
  const Stop* previous = nullptr;
  for (const Stop& stop : stops) {
    if (previous != nullptr) {
      for (int i = previous->index; i <= stop.index; ++i) {
        const double t = double(i - previous->index) / double(stop.index - previous->index);
        art::SetEntry(image, i, art::Mix(previous->colour, stop.colour, t));
      }
    }
    previous = &stop;
  }
}

}  // namespace

Image MakeLandscapePalette() {
  Image image;
  image.width = 320;
  image.height = 200;
  image.pixels.resize(320 * 200);
  // Every component rises along 0-127, so the sky and the water brighten
  // steadily towards the horizon and into the distance.
  SetStops(image, {{0, Hex(0x060A24)},
                   {14, Hex(0x16184A)},
                   {26, Hex(0x302E6A)},
                   {36, Hex(0x4A4C84)},
                   {50, Hex(0x56689E)},
                   {72, Hex(0x6E8CB4)},
                   {100, Hex(0x9CB4CA)},
                   {127, Hex(0xF2E2D4)}});
  SetStops(image, {{128, Hex(0x0E1C2C)},
                   {150, Hex(0x12302E)},
                   {172, Hex(0x245A30)},
                   {192, Hex(0x5A7E34)},
                   {210, Hex(0x9A8A46)},
                   {226, Hex(0x9E8E7A)},
                   {242, Hex(0xCAC4BC)},
                   {255, Hex(0xFAFCFF)}});
  // A preview: sky by row, hills against it, and water fading into the haze.
  for (int x = 0; x < 320; ++x) {
    const double ridge = 22 + 34 * art::Fractal(x / 48.0, 0.5, 5, 17);
    for (int y = 0; y < 200; ++y) {
      int index;
      if (y >= 70) {
        index = std::max(0, 127 - (y - 70));
      } else if (y > 70 - ridge) {
        const double lit = (70 - y) / ridge;
        index = 150 + static_cast<int>(100 * lit * art::Fractal(x / 12.0, y / 12.0, 3, 3));
      } else {
        index = y / 2;
      }
      image.pixels[size_t(y * 320 + x)] = static_cast<uint8_t>(std::clamp(index, 0, 255));
    }
  }
  return image;
}

}  // namespace mkdata
