// The closing picture: dawn breaking over the sea, the title in gold above
// the sun. It stays one sixteenth lighter than its palette, so even its
// darkest colours are deep blues and violets rather than black.
#include <cmath>

#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/noise.h"
#include "tools/mkdata/pictures/quantize.h"
#include "tools/mkdata/pictures/text.h"

namespace mkdata {

using art::Hex;
using art::Rgb;

// Paints the picture back to front on a full-precision canvas and reduces it to a palette only at
// the end, once all the light and text are in place. The first pass sets each pixel from a sky or
// water gradient, chosen by its side of the horizon, with clouds or a glittering sun path on top.
// The sun, its glow and the two text lines are then layered over that, so their order matters.
Image MakeClosingPicture() {
  art::Canvas canvas(320, 200);
  constexpr double kHorizon = 138, kSunX = 160;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      Rgb c;
      const double sun =
          std::exp(-(std::pow((x - kSunX) / 90.0, 2) + std::pow((y - kHorizon) / 55.0, 2)));
      if (y < kHorizon) {
        // The power holds the dark upper colours longer: halfway down, at y = 69, t is 0.38 rather
        // than 0.5.
        const double t = std::pow(y / kHorizon, 1.4);
        c = art::Gradient(
            {Hex(0x141640), Hex(0x3A2A6A), Hex(0x9A4A78), Hex(0xF08A62), Hex(0xFFD08A)}, t);
        c = c + Hex(0x604020) * sun;
        const double cloud = art::Smooth(0.5, 0.78, art::Fractal(x / 70.0, y / 8.0, 4, 404));
        c = art::Mix(c, art::Mix(Hex(0x2A2050), Hex(0xFFB088), t), cloud * 0.6 * t);
      } else {
        const double depth = (y - kHorizon) / (200 - kHorizon);
        c = art::Gradient({Hex(0xC87A70), Hex(0x5A3A68), Hex(0x1E1A44), Hex(0x121434)},
                          std::pow(depth, 0.5));
        const double ripple = art::Fractal(x / 30.0, (y - kHorizon) * (y - kHorizon) / 60.0, 3, 12);
        // The path widens with depth, from 18 pixels at the horizon to about 87 on the bottom row.
        const double path = std::exp(-std::pow((x - kSunX) / (18 + 70 * depth), 2));
        c = c + Hex(0xFFC880) * (path * art::Smooth(0.45, 0.7, ripple) * (1 - 0.5 * depth));
      }
      canvas.At(x, y) = c;
    }
  }
  // The sun's rim just above the water.
  for (int y = 0; y < kHorizon; ++y)
    for (int x = 0; x < 320; ++x) {
      // The disc's centre lies six rows below the horizon and the loop stops there, so only its
      // upper part shows, from about row 122.
      const double d = std::hypot(x - kSunX, (y - kHorizon - 6) * 1.0);
      canvas.Blend(x, y, Hex(0xFFF2C8), art::Clamp01(22 - d));
    }
  art::AddGlow(canvas, kSunX, kHorizon - 4, 26, Hex(0x6A4A20));

  art::TextStyle title;
  title.pixel_size = 44;
  title.tracking = 10;
  title.top = Hex(0xFFF6D8);
  title.bottom = Hex(0xF0A850);
  title.shadow = 0.7;
  title.shadow_colour = Hex(0x1A1440);
  title.glow = Hex(0x4A2A40);
  title.glow_radius = 5;
  art::DrawText(canvas, "TOVEK", 160, 74, title);
  art::TextStyle line;
  line.face = art::Typeface::kBody;
  line.pixel_size = 12;
  line.tracking = 2;
  line.top = line.bottom = Hex(0xFFE8E0);
  line.shadow = 0.6;
  line.shadow_colour = Hex(0x2A1A48);
  art::DrawText(canvas, "thank you for watching", 160, 96, line);
  return art::Reduce(canvas);
}

}  // namespace mkdata
