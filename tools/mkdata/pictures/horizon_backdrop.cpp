// The horizon behind the second animated object: the first light of dawn over
// a calm sea, violet above, rose and gold at the horizon, and a sun path on the
// water. Entries 64-192 hold the object's one long ramp of gold.
#include <cmath>

#include "tools/mkdata/colour_plan.h"
#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/noise.h"
#include "tools/mkdata/pictures/quantize.h"

namespace mkdata {

using art::Hex;
using art::Rgb;

Image MakeHorizonBackdrop() {
  art::Canvas canvas(320, 200);
  constexpr double kHorizon = 128, kSunX = 196;
  const Rgb sky[] = {Hex(0x0B0A26), Hex(0x2A1A4C), Hex(0x6A3460), Hex(0xC8606A), Hex(0xF2A66E)};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      Rgb c;
      if (y < kHorizon) {
        const double t = std::pow(y / kHorizon, 1.6);
        c = art::Gradient({sky[0], sky[1], sky[2], sky[3], sky[4]}, t);
        const double sun =
            std::exp(-(std::pow((x - kSunX) / 70.0, 2) + std::pow((y - kHorizon) / 40.0, 2)));
        c = c + Hex(0x5A3A18) * sun;
        // Long thin clouds, lit from below.
        const double cloud = art::Smooth(0.55, 0.8, art::Fractal(x / 60.0, y / 7.0, 4, 5));
        c = art::Mix(c, art::Mix(Hex(0x3A2448), Hex(0xE08A7A), t), cloud * 0.55 * t);
      } else {
        const double depth = (y - kHorizon) / (200 - kHorizon);
        c = art::Gradient({Hex(0x8A4A62), Hex(0x3A2448), Hex(0x120E2A), Hex(0x070716)},
                          std::pow(depth, 0.6));
        const double ripple = art::Fractal(x / 40.0, y * y / 900.0, 3, 9);
        const double path = std::exp(-std::pow((x - kSunX) / (14 + 60 * depth), 2));
        c = c + Hex(0xF0B070) * (path * art::Smooth(0.5, 0.75, ripple) * (1 - 0.6 * depth));
      }
      canvas.At(x, y) = c;
    }
  }
  Image image = art::BlankImage(canvas);
  const int base = plan::kSecondAnimatedRampBase;
  art::SetRamp(
      image, base, plan::kSecondAnimatedShades,
      {Hex(0x000000), Hex(0x2A1A06), Hex(0x7A5012), Hex(0xC89230), Hex(0xF4D27A), Hex(0xFFFFFF)});
  const auto free = art::Join(
      art::Entries(0, base),
      art::Entries(base + plan::kSecondAnimatedShades, 256 - base - plan::kSecondAnimatedShades));
  art::FitEntries(image, canvas, free);
  art::MapPixels(image, canvas, free);
  return image;
}

}  // namespace mkdata
