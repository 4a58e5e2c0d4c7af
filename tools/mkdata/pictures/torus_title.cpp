// The title card of the torus scene: a ring of light on a steel-blue night,
// faded in and straight out again before the textured ring flies.
#include <cmath>

#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/noise.h"
#include "tools/mkdata/pictures/quantize.h"
#include "tools/mkdata/pictures/text.h"

namespace mkdata {

using art::Hex;
using art::Rgb;

Image MakeTorusTitle() {
  art::Canvas canvas(320, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const double r = std::hypot((x - 160) / 1.2, y - 82);
      Rgb c = art::Gradient({Hex(0x0A1424), Hex(0x142A40), Hex(0x08101C)}, y / 199.0);
      c = c + Hex(0x1A3A50) * std::exp(-r * r / 5000);
      // A ring seen a little from above, brighter on its near side.
      const double ex = (x - 160) / 78.0, ey = (y - 82) / 30.0;
      const double ring = std::abs(std::hypot(ex, ey) - 1);
      const double near = 0.6 + 0.4 * art::Clamp01(ey + 0.5);
      c = c + Hex(0xF0C070) * (std::exp(-ring * ring * 900) * near) +
          Hex(0x5A80B0) * (std::exp(-ring * ring * 60) * 0.35);
      canvas.At(x, y) = c;
    }
  }
  art::TextStyle title;
  title.pixel_size = 30;
  title.tracking = 5;
  title.top = Hex(0xFFFFFF);
  title.bottom = Hex(0xB8D4F0);
  title.shadow_colour = Hex(0x050A14);
  title.glow = Hex(0x203C5C);
  title.glow_radius = 4;
  art::DrawText(canvas, "THE RING", 160, 160, title);
  art::TextStyle line;
  line.face = art::Typeface::kBody;
  line.pixel_size = 11;
  line.tracking = 1;
  line.top = line.bottom = Hex(0xD8E4F0);
  line.shadow = 0.5;
  art::DrawText(canvas, "texture mapping, shaded by light", 160, 180, line);
  return art::Reduce(canvas);
}

}  // namespace mkdata
