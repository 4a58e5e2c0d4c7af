// Deep space behind the flying objects: a nebula, stars and a ringed planet.
// Entries 16-100 hold the objects' lighting ramps (17 shades at each base of
// the colour plan); the sky is fitted into the entries left over.
#include <cmath>

#include "tools/mkdata/colour_plan.h"
#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/noise.h"
#include "tools/mkdata/pictures/quantize.h"

namespace mkdata {
namespace {

using art::Hex;
using art::Rgb;

constexpr double kPlanetX = 238, kPlanetY = 128, kPlanetR = 46;
constexpr double kRingTilt = -0.38, kRingFlat = 0.27;

Rgb Nebula(int x, int y) {
  const double u = x / 70.0, v = y / 70.0;
  const double n = art::Fractal(u, v, 6, 211);
  const double wisp = art::Smooth(0.42, 0.8, art::Fractal(u * 1.7 + 4, v * 1.7, 5, 97));
  // The cloud lies along a diagonal from the top left, fading to the right.
  const double lane = std::exp(-std::pow((y - 0.45 * x - 40) / 70.0, 2));
  Rgb c = art::Gradient({Hex(0x03040F), Hex(0x070B22), Hex(0x0C1233)}, y / 200.0);
  c = c + art::Gradient({Hex(0x1B0E3A), Hex(0x3A1E6A), Hex(0x145A78)}, n) * (lane * wisp * 0.9);
  c = c + Hex(0x0F1E3C) * (lane * n * 0.5);
  return c;
}

void Stars(art::Canvas& canvas) {
  art::Random random(1995);
  for (int i = 0; i < 420; ++i) {
    const double x = random.Uniform() * 320, y = random.Uniform() * 200;
    const double power = std::pow(random.Uniform(), 6.0);
    const Rgb tint = art::Gradient({Hex(0xA8C4FF), Hex(0xFFFFFF), Hex(0xFFE2B8)}, random.Uniform());
    canvas.Add(int(x), int(y), tint * (0.25 + 0.75 * power));
    if (power > 0.3) art::AddGlow(canvas, x, y, 0.9 + 1.5 * power, tint * (0.35 * power));
  }
}

// Position in the ring's plane, seen flattened and tilted.
void RingFrame(double x, double y, double& u, double& v) {
  const double dx = x - kPlanetX, dy = y - kPlanetY;
  u = dx * std::cos(kRingTilt) + dy * std::sin(kRingTilt);
  v = (-dx * std::sin(kRingTilt) + dy * std::cos(kRingTilt)) / kRingFlat;
}

double RingDensity(double radius) {
  if (radius < 60 || radius > 94) return 0;
  const double bands = 0.6 + 0.4 * std::sin(radius * 0.8) * std::sin(radius * 0.31 + 1);
  const double gap = 1 - std::exp(-std::pow((radius - 79) / 1.6, 2));
  const double edge = art::Smooth(60, 63, radius) * (1 - art::Smooth(90, 94, radius));
  return bands * gap * edge;
}

void Planet(art::Canvas& canvas) {
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      double u, v;
      RingFrame(px, py, u, v);
      const double ring = RingDensity(std::hypot(u, v));
      const Rgb ring_colour = art::Gradient({Hex(0x6F7C96), Hex(0xC9C0B0), Hex(0x8E9FB8)},
                                            art::Clamp01((std::hypot(u, v) - 60) / 34));
      const double dx = (px - kPlanetX) / kPlanetR, dy = (py - kPlanetY) / kPlanetR;
      const double r2 = dx * dx + dy * dy;
      const bool behind = v < 0;
      // The far half of the ring goes behind the planet, the near half over it.
      if (behind && ring > 0) canvas.Blend(x, y, ring_colour * 0.8, ring * 0.85);
      if (r2 < 1.04) {
        const double dz = std::sqrt(std::max(0.0, 1 - r2));
        const double light = std::max(0.0, -0.74 * dx - 0.5 * dy + 0.45 * dz);
        const double latitude = dy * std::cos(kRingTilt) - dx * std::sin(kRingTilt);
        const double stripes = art::Fractal(latitude * 9, dx * 0.8, 4, 33);
        Rgb body =
            art::Gradient({Hex(0x1F3F6A), Hex(0x3D7A93), Hex(0x6C5C9C), Hex(0x9CC3D0)}, stripes);
        Rgb lit = body * (0.04 + 1.1 * std::pow(light, 1.2)) + Hex(0x060A20) * (1 - light);
        // A thin blue rim of atmosphere on the lit side.
        lit = lit + Hex(0x3C78C8) * (std::pow(1 - dz, 3) * (0.1 + light));
        canvas.Blend(x, y, lit, art::Clamp01((1 - std::sqrt(r2)) * kPlanetR + 0.5));
      }
      if (!behind && ring > 0) {
        canvas.Blend(x, y, ring_colour, ring * 0.9);
      }
    }
  }
  art::AddGlow(canvas, kPlanetX, kPlanetY, kPlanetR * 1.25, Hex(0x0C1A3A) * 0.6);
}

}  // namespace

Image MakeSpaceBackground() {
  art::Canvas canvas(320, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) canvas.At(x, y) = Nebula(x, y);
  Stars(canvas);
  Planet(canvas);

  Image image = art::BlankImage(canvas);
  // The objects' materials, dark to bright: steel blue (the default colour),
  // gold, crimson, jade and violet.
  const Rgb materials[][3] = {{Hex(0x04070F), Hex(0x3E6C9E), Hex(0xD8F0FF)},
                              {Hex(0x0A0602), Hex(0xB48428), Hex(0xFFF0B8)},
                              {Hex(0x0C0204), Hex(0xB02838), Hex(0xFFC8C8)},
                              {Hex(0x020A06), Hex(0x2C9A6A), Hex(0xC8FFE4)},
                              {Hex(0x06040E), Hex(0x7A5AC0), Hex(0xEADCFF)}};
  for (int m = 0; m < 5; ++m) {
    art::SetRamp(image, plan::kFlyingRampBases[m], plan::kFlyingShades,
                 {materials[m][0], materials[m][1], materials[m][2]});
  }
  const int first_free = plan::kFlyingRampBases[4] + plan::kFlyingShades;
  const auto sky = art::Join(art::Entries(0, plan::kFlyingRampBases[0]),
                             art::Entries(first_free, 256 - first_free));
  art::FitEntries(image, canvas, sky);
  art::MapPixels(image, canvas, sky);
  return image;
}

}  // namespace mkdata
