// The six pages of the slide show, one per part of the demo, in the order of
// the journey from night to dawn: each an illustration painted from code with
// a title and one line beneath it.
#include <array>
#include <cmath>
#include <complex>
#include <stdexcept>
#include <vector>

#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/noise.h"
#include "tools/mkdata/pictures/quantize.h"
#include "tools/mkdata/pictures/text.h"

namespace mkdata {
namespace {

using art::Hex;
using art::Rgb;

// In the projected scenes x runs right, y down the screen and z away from the viewer.
struct Vec {
  double x, y, z;
};
Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator*(Vec a, double k) {
  return {a.x * k, a.y * k, a.z * k};
}
double Dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Needs a vector of non-zero length.
Vec Normal(Vec a) {
  return a * (1 / std::sqrt(Dot(a, a)));
}

// The divisor assumes 200 rows, so that row 199 lands exactly on the last stop.
void VerticalGradient(art::Canvas& canvas, std::initializer_list<Rgb> stops) {
  const std::vector<Rgb> list(stops);
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x) canvas.At(x, y) = art::Gradient(list, y / 199.0);
}

// Escape-time colouring of a tiny window of the Mandelbrot set, about 0.0096 wide, so neighbouring
// pixels differ only after many iterations.
void Fractals(art::Canvas& canvas) {
  const std::vector<Rgb> ramp = {Hex(0x070A2A), Hex(0x23146A), Hex(0x6A2AA0), Hex(0x2AA0B8),
                                 Hex(0xE8F4FF), Hex(0x2A5AA0), Hex(0x070A2A)};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::complex<double> c(-0.7463 + (x - 160) * 0.00003, 0.1102 + (y - 100) * 0.00003);
      std::complex<double> z = 0;
      int n = 0;
      while (n < 800 && std::norm(z) < 256) z = z * z + c, ++n;
      // Points that last all 800 steps count as inside and take one flat colour; the logarithms
      // below need a large norm.
      if (n == 800) {
        canvas.At(x, y) = Hex(0x04061A);
        continue;
      }
      // Makes the step count continuous, hiding the bands. A norm of 256 after n steps gives n -
      // 1; one more squaring, to 65536 after n + 1 steps, also gives about n - 1.
      const double mu = n + 1 - std::log2(std::log2(std::norm(z)) / 2);
      // The square root widens the bands as counts grow. The ramp ends on its first colour, so the
      // wrap at 1 shows no jump.
      canvas.At(x, y) = art::Gradient(ramp, std::fmod(std::sqrt(mu) / 5.0, 1.0));
    }
  }
}

// A stellated icosahedron and two small companions, flat-shaded with a depth
// buffer, over a violet floor grid.
void Polygons(art::Canvas& canvas) {
  VerticalGradient(canvas, {Hex(0x0A0A2E), Hex(0x1E1454), Hex(0x3A1E6A)});
  for (int y = 110; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Perspective for a flat floor with its horizon at row 100: row 110 lies at depth 240 and
      // row 199 near 24. Starting at 110 keeps the divisor positive.
      const double depth = 2400.0 / (y - 100);
      const double wx = (x - 160) * depth / 200, wz = depth;
      // The remainder is the signed distance to the nearest multiple of 40, so this is the
      // distance to the closer grid line.
      const double line =
          std::min(std::abs(std::remainder(wx, 40.0)), std::abs(std::remainder(wz, 40.0)));
      // Scaling by 200 / depth turns the distance into pixels, so lines keep their width at any
      // depth: full strength up to 0.24 pixels, gone at 1.44. The last factor fades the grid in
      // below the horizon.
      canvas.Blend(x, y, Hex(0x8A5AE0),
                   art::Clamp01(1.2 - line * 200 / depth / 1.2) * 0.6 * art::Smooth(110, 150, y));
    }
  }
  // The golden ratio; with it the twelve points below are the corners of a regular icosahedron.
  const double g = (1 + std::sqrt(5.0)) / 2;
  const std::array<Vec, 12> v = {{{-1, g, 0},
                                  {1, g, 0},
                                  {-1, -g, 0},
                                  {1, -g, 0},
                                  {0, -1, g},
                                  {0, 1, g},
                                  {0, -1, -g},
                                  {0, 1, -g},
                                  {g, 0, -1},
                                  {g, 0, 1},
                                  {-g, 0, -1},
                                  {-g, 0, 1}}};
  const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                            {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                            {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                            {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  // Shared by the three solids, so nearer surfaces win whatever the drawing order. The start value
  // lies beyond every depth drawn.
  std::vector<double> depth(320 * 200, 1e9);
  const Vec light = Normal({-0.5, -0.7, -0.6});
  auto draw = [&](Vec centre, double size, double spike, double turn, Rgb base) {
    // Turns the point about the vertical axis, tips it by a fixed 0.5 radians, then scales and
    // moves it. The eye is at the origin, so centre needs a z large enough to keep all points in
    // front.
    auto place = [&](Vec p) {
      const double c = std::cos(turn), s = std::sin(turn);
      Vec q{p.x * c + p.z * s, p.y, -p.x * s + p.z * c};
      const double c2 = std::cos(0.5), s2 = std::sin(0.5);
      q = {q.x, q.y * c2 - q.z * s2, q.y * s2 + q.z * c2};
      return centre + q * size;
    };
    for (const auto& f : faces) {
      const Vec a = v[size_t(f[0])], b = v[size_t(f[1])], c = v[size_t(f[2])];
      // Raises a tip over the middle of each face. A spike of 1.0 puts it as far out as the
      // corners, and 1.9 makes a long point.
      const Vec tip = Normal(a + b + c) * (std::sqrt(Dot(a, a)) * spike);
      const Vec tri[3][3] = {{a, b, tip}, {b, c, tip}, {c, a, tip}};
      for (const auto& t : tri) {
        Vec p[3];
        double sx[3], sy[3];
        for (int k = 0; k < 3; ++k) {
          p[k] = place(t[k]);
          sx[k] = 160 + p[k].x * 220 / p[k].z;
          sy[k] = 100 + p[k].y * 220 / p[k].z;
        }
        Vec n = Normal(Cross(p[1] - p[0], p[2] - p[0]));
        // A normal pointing along the view ray faces away, so it is flipped. Triangles on the far
        // side are drawn too, and the depth buffer hides them.
        if (Dot(n, p[0]) > 0) n = n * -1;  // towards the viewer
        const double lambert = std::max(0.0, Dot(n, light));
        const Rgb colour =
            base * (0.15 + 0.85 * lambert) + Rgb{1, 1, 1} * std::pow(lambert, 12) * 0.5;
        const double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        // Triangles seen edge-on have no area to divide by.
        if (std::abs(area) < 1e-9) continue;
        const int x0 = std::max(0, int(std::floor(std::min({sx[0], sx[1], sx[2]}))));
        const int x1 = std::min(319, int(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
        const int y0 = std::max(0, int(std::floor(std::min({sy[0], sy[1], sy[2]}))));
        const int y1 = std::min(199, int(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
        for (int y = y0; y <= y1; ++y) {
          for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Barycentric weights of the pixel centre. Dividing by the signed area makes them
            // positive inside for either winding, so one sign test is enough.
            const double w0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
            const double w1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
            const double w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            const double z = w0 * p[0].z + w1 * p[1].z + w2 * p[2].z;
            double& d = depth[size_t(y * 320 + x)];
            if (z < d) d = z, canvas.At(x, y) = colour;
          }
        }
      }
    }
  };
  draw({0, -6, 100}, 10, 1.9, 0.3, Hex(0x4AA8E0));
  draw({-95, -30, 150}, 9, 1.0, 1.1, Hex(0xB07AE8));
  draw({92, 14, 130}, 8, 1.6, 2.0, Hex(0x3AC8B0));
}

// Heights from 0 to 60. The power flattens valleys and leaves peaks sharp: noise of 0.5 gives
// about 20 rather than 30.
double Terrain(double x, double z) {
  return 60 * std::pow(art::Fractal(x / 90, z / 90, 6, 301), 1.6);
}

// Draws each column from near to far. top is the highest row covered so far, and only rows above
// it are filled, so near hills hide far ones without a depth buffer.
void Landscape(art::Canvas& canvas) {
  VerticalGradient(canvas, {Hex(0x0A1638), Hex(0x1F4A6E), Hex(0x7AA4B0), Hex(0xE8C8A0)});
  for (int x = 0; x < 320; ++x) {
    int top = 200;
    // Steps grow by 1 percent, fine close up and coarse far away, which covers the range in about
    // 430 steps.
    for (double z = 10; z < 700; z *= 1.01) {
      const double wx = (x - 160) * z / 200 + 500;
      const double h = Terrain(wx, z);
      // The eye is at height 72 with the horizon on row 62. Ground of height 0 at z = 160 falls on
      // row 134, and land at most 60 high stays below the horizon.
      const double screen = 62 + (72 - h) * 160 / z;
      // Ground that rises away from the viewer is lit more; the clamp below keeps the factor
      // between 0.15 and 1.15.
      const double slope = Terrain(wx, z + 2) - h;
      const Rgb ground = art::Gradient({Hex(0x1C3A2A), Hex(0x3A6A3A), Hex(0x8A8A5A), Hex(0xDCDCE4)},
                                       art::Clamp01(h / 55));
      const Rgb lit = ground * (0.55 + std::clamp(slope * 0.25, -0.4, 0.6));
      const Rgb fogged = art::Mix(lit, Hex(0x9AB0B8), art::Smooth(60, 650, z));
      for (int y = std::max(0, int(screen)); y < top; ++y) canvas.At(x, y) = fogged;
      top = std::min(top, std::max(0, int(screen)));
    }
  }
}

// No surface is displaced: the ripples exist only as slopes, which choose the reflected sky colour
// and place the glints.
void Water(art::Canvas& canvas) {
  const Vec drops[2] = {{-30, 0, 260}, {70, 0, 330}};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // A camera above a pool, looking down at 30 degrees.
      const double z = 90.0 * 200 / (y + 40);
      const double wx = (x - 160) * z / 200;
      const double wz = z * 2.2;
      double slope_x = 0, slope_z = 0;
      for (const Vec& d : drops) {
        const double r = std::hypot(wx - d.x, wz - d.z);
        // Rings about 20 units apart that fade with distance from the drop.
        const double k = std::cos(r * 0.32) * std::exp(-r / 90) * 0.5;
        // The added 1 keeps the division finite at the drop's centre.
        slope_x += k * (wx - d.x) / (r + 1);
        slope_z += k * (wz - d.z) / (r + 1);
      }
      // Still water runs from 0.5 at the top row to almost 1 at the bottom, and ripples move the
      // lookup either way.
      const double tilt = art::Clamp01(0.5 + y / 400.0 + slope_z * 0.8);
      Rgb sky = art::Gradient({Hex(0x0A1A34), Hex(0x2A5478), Hex(0x8AB4C8), Hex(0xDCEAF0)}, tilt);
      const double glint =
          std::pow(art::Clamp01(1 - std::abs(slope_x + 0.1) * 3 - std::abs(slope_z - 0.3) * 2), 6);
      canvas.At(x, y) = sky + Hex(0xFFFFFF) * (glint * 0.6);
    }
  }
}

// A ring wearing a chequered mosaic, found by marching rays towards its surface.
void Textures(art::Canvas& canvas) {
  VerticalGradient(canvas, {Hex(0x1A1030), Hex(0x3A2040), Hex(0x6A3A3A)});
  const double R = 1.0, r = 0.42, tilt = 1.05;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const Vec dir = Normal({(x - 160) / 180.0, (y - 88) / 180.0, 1});
      Vec p{0, 0, -3.2};
      bool hit = false;
      // Sphere tracing: each step is as long as the distance to the ring, so it can't jump through
      // the surface. Rays that graze it may use up the 80 steps and keep the background.
      for (int i = 0; i < 80 && !hit; ++i) {
        // Turns the point into the ring's own frame, where the hole's axis is y, as the distance
        // formula requires.
        const Vec q{p.x, p.y * std::cos(tilt) - p.z * std::sin(tilt),
                    p.y * std::sin(tilt) + p.z * std::cos(tilt)};
        const double d = std::hypot(std::hypot(q.x, q.z) - R, q.y) - r;
        if (d < 0.001)
          hit = true;
        else
          p = p + dir * d;
        // The ring reaches only 1.42 from the origin, so a ray this far back has missed it.
        if (p.z > 4) break;
      }
      if (!hit) continue;
      const Vec q{p.x, p.y * std::cos(tilt) - p.z * std::sin(tilt),
                  p.y * std::sin(tilt) + p.z * std::cos(tilt)};
      const double around = std::atan2(q.z, q.x), ring = std::hypot(q.x, q.z) - R;
      const double tube = std::atan2(q.y, ring);
      // The nearest point on the circle through the middle of the tube; the direction from it to
      // the hit is the surface normal.
      const Vec centre{std::cos(around) * R, 0, std::sin(around) * R};
      Vec nq = Normal(q - centre);
      // The opposite rotation brings the normal back to view space, where the light directions are
      // given.
      const Vec n{nq.x, nq.y * std::cos(tilt) + nq.z * std::sin(tilt),
                  -nq.y * std::sin(tilt) + nq.z * std::cos(tilt)};
      // Gives 24 tiles around the ring and 8 around the tube. Both are even, so the colours still
      // alternate across the seams of atan2, and floor keeps the tiles either side of 0 apart.
      const int check =
          (int(std::floor(around / M_PI * 12)) + int(std::floor(tube / M_PI * 4))) & 1;
      const Rgb tile = check ? Hex(0xD4A03A) : Hex(0x2A8C9A);
      const double lambert = std::max(0.0, Dot(n, Normal({-0.5, -0.6, -0.6})));
      const double specular = std::pow(std::max(0.0, Dot(n, Normal({-0.3, -0.5, -1.0}))), 30);
      canvas.At(x, y) = tile * (0.12 + 0.95 * lambert) + Rgb{1, 0.95, 0.85} * (specular * 0.7);
    }
  }
}

void Music(art::Canvas& canvas) {
  VerticalGradient(canvas, {Hex(0x2A1438), Hex(0x7A3A5A), Hex(0xD88A6A), Hex(0x3A1A30)});
  for (int bar = 0; bar < 32; ++bar) {
    // Bars stand 20 to about 89 rows high, with the random part shrinking towards both sides.
    const double h =
        20 + 70 * std::pow(art::Hash(bar, 0, 61), 1.5) * (1 - std::abs(bar - 15.5) / 24);
    for (int y = int(168 - h); y < 168; ++y)
      for (int x = bar * 10 + 2; x < bar * 10 + 9; ++x)
        canvas.Blend(x, y, art::Mix(Hex(0xFFE0A0), Hex(0xE06A7A), (168 - y) / 90.0), 0.35);
  }
  const Rgb colours[4] = {Hex(0xFFE6B0), Hex(0xFF9AA8), Hex(0xFFC870), Hex(0xF0F0FF)};
  for (int w = 0; w < 4; ++w) {
    // Quarter-pixel steps overlap 1280 faint glows per curve into one continuous line.
    for (double x = 0; x < 320; x += 0.25) {
      const double y = 84 + 34 * std::sin(x / (18.0 + 7 * w) + w) * std::sin(x / 97.0 + w * 0.7) +
                       6 * std::sin(x / 5.0 + w);
      art::AddGlow(canvas, x, y, 1.6, colours[w] * 0.06);
    }
  }
}

// A painter for the whole 320 x 200 canvas plus its caption. band serves as both the strip behind
// the text and the title's shadow colour.
struct Page {
  void (*paint)(art::Canvas&);
  const char* title;
  const char* line;
  Rgb title_top, title_bottom, band;
};

// The position here is the slide number, and the range check in MakeSlide must match the number of
// rows.
const Page kPages[6] = {
    {Fractals, "FRACTALS", "endless detail from one small formula", Hex(0xFFFFFF), Hex(0x9AD0FF),
     Hex(0x04061A)},
    {Polygons, "POLYGONS", "flat and Gouraud light on spinning solids", Hex(0xFFFFFF),
     Hex(0xC0A8FF), Hex(0x0C0826)},
    {Landscape, "LANDSCAPE", "a flight over fractal hills at first light", Hex(0xFFFFFF),
     Hex(0xA8E0D0), Hex(0x0A1A20)},
    {Water, "WATER", "drops falling on a still pool", Hex(0xFFFFFF), Hex(0xA8D8F0), Hex(0x061426)},
    {Textures, "TEXTURES", "a mosaic wrapped around a tumbling ring", Hex(0xFFF4D8), Hex(0xF0B860),
     Hex(0x140A18)},
    {Music, "MUSIC", "four channels of a tracker module", Hex(0xFFF8E8), Hex(0xFFB0A0),
     Hex(0x1E0C1C)},
};

}  // namespace

// Paints the illustration, darkens the strip, then sets the text. Reduction comes last so that the
// caption's colours are counted when the palette is chosen.
Image MakeSlide(int n) {
  if (n < 0 || n > 5) throw std::out_of_range("there are six slides, 0 to 5");
  const Page& page = kPages[n];
  art::Canvas canvas(320, 200);
  page.paint(canvas);
  // The strip fades in from row 140 and holds at 80 percent from row 172, leaving a trace of the
  // picture behind the text.
  for (int y = 140; y < 200; ++y)
    for (int x = 0; x < 320; ++x) canvas.Blend(x, y, page.band, 0.8 * art::Smooth(140, 172, y));
  art::TextStyle title;
  title.pixel_size = 26;
  title.tracking = 4;
  title.top = page.title_top;
  title.bottom = page.title_bottom;
  title.shadow_colour = page.band;
  art::DrawText(canvas, page.title, 160, 176, title);
  art::TextStyle line;
  line.face = art::Typeface::kBody;
  line.pixel_size = 11;
  line.tracking = 0.5;
  line.top = line.bottom = Hex(0xE0E4F0);
  line.shadow = 0;
  art::DrawText(canvas, page.line, 160, 192, line);
  return art::Reduce(canvas);
}

}  // namespace mkdata
