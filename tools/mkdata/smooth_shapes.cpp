#include <cmath>
#include <functional>
#include <numbers>

#include "tools/mkdata/colour_plan.h"
#include "tools/mkdata/shapes.h"

namespace mkdata {
namespace {

constexpr double kPi = std::numbers::pi;

using Surface = std::function<Vec3(double u, double v)>;

// Two triangles per cell of a grid of rings x sides vertices that wraps in both
// directions, each turned counter-clockwise seen from the side its normals face.
void AddGridFaces(SmoothMesh& mesh, int rings, int sides,
                  const std::function<int(int ring)>& colour) {
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < sides; ++j) {
      const int a = i * sides + j, b = ((i + 1) % rings) * sides + j;
      const int c = ((i + 1) % rings) * sides + (j + 1) % sides, d = i * sides + (j + 1) % sides;
      for (Triangle f : {Triangle{a, b, c}, Triangle{a, c, d}}) {
        const Vec3& pa = mesh.positions[static_cast<size_t>(f[0])];
        const Vec3 facing = Cross(mesh.positions[static_cast<size_t>(f[1])] - pa,
                                  mesh.positions[static_cast<size_t>(f[2])] - pa);
        const Vec3 outward = mesh.normals[static_cast<size_t>(f[0])] +
                             mesh.normals[static_cast<size_t>(f[1])] +
                             mesh.normals[static_cast<size_t>(f[2])];
        if (Dot(facing, outward) < 0) std::swap(f[1], f[2]);
        mesh.faces.push_back(f);
        mesh.colours.push_back(colour(i));
      }
    }
  }
}

// A closed surface over u, v in [0, 1) wrapping in both directions, sampled
// on a grid, with normals from its partial derivatives turned away from the
// matching point of `core` (the curve the surface winds around).
SmoothMesh Tessellate(const Surface& surface, const std::function<Vec3(double)>& core, int rings,
                      int sides, const std::function<int(int ring)>& colour) {
  SmoothMesh mesh;
  constexpr double kStep = 1e-5;
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < sides; ++j) {
      const double u = static_cast<double>(i) / rings, v = static_cast<double>(j) / sides;
      const Vec3 p = surface(u, v);
      const Vec3 du = surface(u + kStep, v) - surface(u - kStep, v);
      const Vec3 dv = surface(u, v + kStep) - surface(u, v - kStep);
      Vec3 n = Normalised(Cross(du, dv));
      if (Dot(n, p - core(u)) < 0) n = -1.0 * n;
      mesh.positions.push_back(p);
      mesh.normals.push_back(n);
    }
  }
  AddGridFaces(mesh, rings, sides, colour);
  return mesh;
}

}  // namespace

SmoothMesh MakeTorusKnot() {
  // A (2, 3) knot: twice round the axis while three times round the ring,
  // wrapped in a tube. The tube's sides follow a frame carried along the knot
  // without spin, so its rings line up instead of shearing where the knot
  // twists; what is left of the turn after one lap is spread over all rings.
  // Its script carries it past the screen's right edge and ends with its
  // centre beyond the top left corner, so it is large enough to reach in from
  // there; at its nearest it fills the screen.
  constexpr double kRing = 184, kSwing = 76, kTube = 40;
  constexpr int kRings = 104, kSides = 9;
  auto curve = [](double u) {
    const double t = 2 * kPi * u;
    const double r = kRing + kSwing * std::cos(3 * t);
    return Vec3{r * std::cos(2 * t), kSwing * std::sin(3 * t), r * std::sin(2 * t)};
  };
  auto tangent = [&](double u) { return Normalised(curve(u + 1e-6) - curve(u - 1e-6)); };
  std::vector<Vec3> across(kRings + 1);
  across[0] = Normalised(Cross(tangent(0), Vec3{0, 1, 0}));
  for (int i = 1; i <= kRings; ++i) {
    const Vec3 t = tangent(static_cast<double>(i) / kRings);
    const Vec3& previous = across[static_cast<size_t>(i - 1)];
    across[static_cast<size_t>(i)] = Normalised(previous - Dot(previous, t) * t);
  }
  const Vec3 t0 = tangent(0);
  const double left_over =
      std::atan2(Dot(Cross(across[0], across[kRings]), t0), Dot(across[0], across[kRings]));
  SmoothMesh mesh;
  for (int i = 0; i < kRings; ++i) {
    const double u = static_cast<double>(i) / kRings;
    const Vec3 t = tangent(u), n = across[static_cast<size_t>(i)], b = Cross(t, n);
    for (int j = 0; j < kSides; ++j) {
      const double phi = 2 * kPi * j / kSides - left_over * u;
      const Vec3 radial = std::cos(phi) * n + std::sin(phi) * b;
      mesh.positions.push_back(curve(u) + kTube * radial);
      mesh.normals.push_back(radial);
    }
  }
  const auto& bases = plan::kFirstAnimatedRampBases;
  AddGridFaces(mesh, kRings, kSides,
               [&](int ring) { return bases[(ring * 8 / kRings) % std::size(bases)]; });
  return mesh;
}

SmoothMesh MakeTwistedShell() {
  // A ring whose rounded-triangle cross-section turns twice by a third of a
  // turn on its way round, so it closes on itself. It lies in the plane that
  // faces the viewer at the script's second angle of a quarter turn, and is as
  // large as the script needs: while its centre sinks up to 145 rows below the
  // screen, the upper arc still rises out of the sea.
  constexpr double kRing = 200, kSection = 62;
  auto core = [](double u) {
    const double t = 2 * kPi * u;
    return Vec3{kRing * std::cos(t), kRing * std::sin(t), 0};
  };
  auto surface = [](double u, double v) {
    const double t = 2 * kPi * u, phi = 2 * kPi * v;
    const double twist = t * 2.0 / 3.0;
    const double radius = kSection * (1.0 + 0.38 * std::cos(3 * (phi - twist)));
    const double out = kRing + radius * std::cos(phi);
    return Vec3{out * std::cos(t), out * std::sin(t), radius * std::sin(phi)};
  };
  constexpr int kRings = 96, kSides = 15;
  return Tessellate(surface, core, kRings, kSides,
                    [](int) { return plan::kSecondAnimatedRampBase; });
}

}  // namespace mkdata
