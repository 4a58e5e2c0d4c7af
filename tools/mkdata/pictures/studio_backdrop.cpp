// The studio behind the first animated object: a back wall in cold steel
// light that falls off towards the corners, and a floor fading into shadow.
// Entries 32-159 hold the object's four 32-shade material ramps.
#include <cmath>

#include "tools/mkdata/colour_plan.h"
#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/noise.h"
#include "tools/mkdata/pictures/quantize.h"

namespace mkdata {

using art::Hex;
using art::Rgb;

Image MakeStudioBackdrop() {
  art::Canvas canvas(320, 200);
  constexpr double kFloor = 142;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const double dx = (x - 160) / 200.0;
      Rgb c;
      if (y < kFloor) {
        const double dy = (y - 80) / 120.0;
        const double spot = std::exp(-(dx * dx * 1.6 + dy * dy * 2.2));
        c = art::Gradient({Hex(0x03070C), Hex(0x0D2230), Hex(0x2A5566), Hex(0x5F93A0)}, spot);
        // A faint horizontal sheen where the wall bends into the floor.
        c = c + Hex(0x1A3A44) * std::exp(-std::pow((y - kFloor) / 10.0, 2));
      } else {
        const double depth = (y - kFloor) / (200 - kFloor);
        const double pool = std::exp(-(dx * dx * 3.0 + std::pow(depth - 0.35, 2) * 6));
        c = art::Gradient({Hex(0x020508), Hex(0x0A1A22), Hex(0x244A55)}, pool * (1 - 0.5 * depth));
      }
      c = c + Rgb{1, 1, 1} * ((art::Hash(x, y, 19) - 0.5) * 0.012);
      canvas.At(x, y) = c;
    }
  }
  Image image = art::BlankImage(canvas);
  // Steel, copper, jade and ruby, each from near black through the material's
  // hue to its highlight.
  const Rgb materials[][4] = {{Hex(0x040608), Hex(0x3A4A5E), Hex(0x8FA6BE), Hex(0xF0F8FF)},
                              {Hex(0x080402), Hex(0x6A3218), Hex(0xC87A44), Hex(0xFFE0C0)},
                              {Hex(0x020604), Hex(0x155438), Hex(0x44A878), Hex(0xD8FFE8)},
                              {Hex(0x080204), Hex(0x641424), Hex(0xC83A50), Hex(0xFFD4DC)}};
  for (int m = 0; m < 4; ++m) {
    art::SetRamp(image, plan::kFirstAnimatedRampBases[m], plan::kFirstAnimatedShades,
                 {materials[m][0], materials[m][1], materials[m][2], materials[m][3]});
  }
  const int first_free = plan::kFirstAnimatedRampBases[3] + plan::kFirstAnimatedShades;
  const auto wall = art::Join(art::Entries(0, plan::kFirstAnimatedRampBases[0]),
                              art::Entries(first_free, 256 - first_free));
  art::FitEntries(image, canvas, wall);
  art::MapPixels(image, canvas, wall);
  return image;
}

}  // namespace mkdata
