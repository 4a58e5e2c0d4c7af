// The opening: a narrow engraved panel that frames the screen, and the picture
// that comes into view between the panels. The picture takes over the panel's
// ten colours (entries 0-9) while the panels stay on screen; its logo lives in
// 10-63, which stay lit, and its sky in 64-255, which later sinks into entry 5.
#include <cmath>

#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/noise.h"
#include "tools/mkdata/pictures/quantize.h"
#include "tools/mkdata/pictures/text.h"

namespace mkdata {
namespace {

using art::Hex;
using art::Rgb;

// 0 is the screen around everything, 5 the deep blue the picture sinks into.
constexpr Rgb kPanelColours[10] = {Hex(0x02040E), Hex(0x0A1024), Hex(0x16213F), Hex(0x2C3E63),
                                   Hex(0x5A7193), Hex(0x101C5C), Hex(0x1C6E86), Hex(0x3FB5C4),
                                   Hex(0x9BE6EA), Hex(0xF2FCFF)};

void SetPanelColours(Image& image) {
  for (int i = 0; i < 10; ++i) art::SetEntry(image, i, kPanelColours[i]);
}

// The panel column: bevelled steel edges around a deep blue groove in which
// a chain of glowing beads runs; the pattern repeats every 40 rows.
uint8_t PanelPixel(int x, int y) {
  if (x == 0 || x == 31) return 1;
  if (x == 1) return 4;
  if (x == 30) return 2;
  if (x == 2 || x == 29) return 3;
  if (x == 3 || x == 28) return 2;
  const double cx = 15.5, cy = (y / 40) * 40 + 19.5;
  const double d = std::hypot((x - cx) * 1.15, y - cy);
  if (d < 3) return 9;
  if (d < 5) return 8;
  if (d < 7.5) return 7;
  if (d < 9) return 6;
  // A thin teal thread joins the beads along the groove.
  if (x == 15 || x == 16) return 6;
  return (x == 4 || x == 27) ? 1 : 5;
}

Rgb Sky(int x, int y) {
  // Periodic noise so that the picture's rows and columns wrap without a seam.
  const double u = x / 32.0, v = y / 32.0;
  const double n = art::Fractal(u, v, 5, 71, 8);
  const double band = std::sin((y / 256.0) * 2 * M_PI + 2.4 * n + 0.5) * 0.5 + 0.5;
  const double aurora = std::pow(art::Smooth(0.45, 0.95, band), 2.0);
  Rgb c = art::Gradient({Hex(0x060A22), Hex(0x111A48), Hex(0x1D1B5A), Hex(0x0E2A55)}, n);
  c = c + art::Gradient({Hex(0x0D4D63), Hex(0x1F9E9A), Hex(0x6B4FB0)},
                        art::Fractal(u + 3, v, 3, 5, 8)) *
              (0.75 * aurora);
  const double star = art::Hash(x, y, 7);
  if (star > 0.996) c = c + Rgb{0.6, 0.7, 0.8} * ((star - 0.996) / 0.004);
  return c;
}

}  // namespace

Image MakePanel() {
  Image image;
  image.width = 32;
  image.height = 200;
  image.pixels.resize(32 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 32; ++x) image.pixels[size_t(y * 32 + x)] = PanelPixel(x, y);
  SetPanelColours(image);
  return image;
}

// Baselines: the logo's caps span about rows 78 .. 118, the line ends at 145.
constexpr double kLogoBaseline = 118;
constexpr double kLineBaseline = 145;

Image MakeOpeningPicture() {
  art::Canvas canvas(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) canvas.At(x, y) = Sky(x, y);

  // The logo and its line sit in the middle of the 200 rows the window shows,
  // with room on every side for the distortion, which moves pixels by up to a
  // dozen rows and columns once it has settled: nothing of them may cross the
  // picture's wrap seams.
  art::TextStyle logo;
  logo.pixel_size = 54;
  logo.tracking = 3;
  logo.top = Hex(0xF4FBFF);
  logo.bottom = Hex(0x4FB8D8);
  logo.shadow = 0.8;
  logo.glow = Hex(0x2A5C9A);
  logo.glow_radius = 6;
  art::TextStyle line;
  line.face = art::Typeface::kBody;
  // Large enough to stay legible through the settled distortion.
  line.pixel_size = 15;
  line.tracking = 1.5;
  line.top = Hex(0xE7D9FF);
  line.bottom = Hex(0x9AD8F0);
  line.shadow = 0.9;
  art::DrawText(canvas, "TOVEK", 128, kLogoBaseline, logo);
  art::DrawText(canvas, "light  \u00b7  motion  \u00b7  music", 128, kLineBaseline, line);

  // Where the letters are, the pixels take the entries that stay lit.
  art::Canvas letters(256, 256);
  logo.shadow = line.shadow = 0;
  logo.glow_radius = 0;
  logo.top = logo.bottom = line.top = line.bottom = {1, 1, 1};
  art::DrawText(letters, "TOVEK", 128, kLogoBaseline, logo);
  art::DrawText(letters, "light  \u00b7  motion  \u00b7  music", 128, kLineBaseline, line);
  art::Mask lit(canvas.pixels.size()), sky(canvas.pixels.size());
  for (size_t i = 0; i < lit.size(); ++i) {
    lit[i] = letters.pixels[i].r > 0.3;
    sky[i] = !lit[i];
  }

  Image image = art::BlankImage(canvas);
  SetPanelColours(image);
  art::FitEntries(image, canvas, art::Entries(10, 54), lit);
  art::FitEntries(image, canvas, art::Entries(64, 192), sky);
  art::MapPixels(image, canvas, art::Entries(10, 54), lit, art::Dither::kNone);
  art::MapPixels(image, canvas, art::Entries(64, 192), sky, art::Dither::kOrdered);
  return image;
}

}  // namespace mkdata
