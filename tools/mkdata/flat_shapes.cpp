#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/mkdata/colour_plan.h"
#include "tools/mkdata/shapes.h"

namespace mkdata {
namespace {

constexpr double kPi = std::numbers::pi;

int Ramp(int n) {
  return plan::kFlyingRampBases[n];
}

Vec3 Centroid(const std::vector<Vec3>& points) {
  Vec3 sum;
  for (const Vec3& p : points) sum = sum + p;
  return points.empty() ? sum : (1.0 / static_cast<double>(points.size())) * sum;
}

// Appends `part` to `mesh` with its faces turned outward about the part's own
// centre (each part is convex or star-shaped about it).
void AddPart(FlatMesh& mesh, FlatMesh part) {
  OrientOutward(part, Centroid(part.vertices));
  const int base = static_cast<int>(mesh.vertices.size());
  mesh.vertices.insert(mesh.vertices.end(), part.vertices.begin(), part.vertices.end());
  for (Triangle f : part.faces) mesh.faces.push_back({f[0] + base, f[1] + base, f[2] + base});
}

// A prism over a convex outline in the x-z plane, `depth` deep along y.
FlatMesh Prism(const std::vector<Vec3>& outline, double depth) {
  FlatMesh part;
  const int n = static_cast<int>(outline.size());
  for (const Vec3& p : outline) part.vertices.push_back({p.x, p.y + depth / 2, p.z});
  for (const Vec3& p : outline) part.vertices.push_back({p.x, p.y - depth / 2, p.z});
  for (int i = 1; i + 1 < n; ++i) {
    part.faces.push_back({0, i, i + 1});
    part.faces.push_back({n, n + i, n + i + 1});
  }
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    part.faces.push_back({i, j, n + j});
    part.faces.push_back({i, n + j, n + i});
  }
  return part;
}

// A box from (x0, z0) to (x1, z1), optionally sheared so the top moves by `lean`.
FlatMesh Bar(double x0, double z0, double x1, double z1, double depth, double lean = 0) {
  return Prism({{x0, 0, z0}, {x1, 0, z0}, {x1 + lean, 0, z1}, {x0 + lean, 0, z1}}, depth);
}

void Icosahedron(std::vector<Vec3>& vertices, std::vector<Triangle>& faces) {
  const double t = (1.0 + std::sqrt(5.0)) / 2.0;
  vertices = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
              {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  for (Vec3& v : vertices) v = Normalised(v);
  faces = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
           {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
           {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
}

// A sphere from an icosahedron split `levels` times, radius r around `centre`.
FlatMesh Geodesic(int levels, double r, Vec3 centre) {
  FlatMesh part;
  std::vector<Vec3> vertices;
  std::vector<Triangle> faces;
  Icosahedron(vertices, faces);
  for (int level = 0; level < levels; ++level) {
    std::vector<Triangle> finer;
    auto midpoint = [&](int a, int b) {
      const Vec3 m =
          Normalised(vertices[static_cast<size_t>(a)] + vertices[static_cast<size_t>(b)]);
      for (size_t i = 0; i < vertices.size(); ++i) {
        if (Length(vertices[i] - m) < 1e-9) return static_cast<int>(i);
      }
      vertices.push_back(m);
      return static_cast<int>(vertices.size() - 1);
    };
    for (const Triangle& f : faces) {
      const int ab = midpoint(f[0], f[1]), bc = midpoint(f[1], f[2]), ca = midpoint(f[2], f[0]);
      finer.push_back({f[0], ab, ca});
      finer.push_back({f[1], bc, ab});
      finer.push_back({f[2], ca, bc});
      finer.push_back({ab, bc, ca});
    }
    faces = finer;
  }
  for (const Vec3& v : vertices) part.vertices.push_back(centre + r * v);
  part.faces = faces;
  return part;
}

// Turns a part about `centre`: by `yaw` about the vertical (z) axis, then by
// `pitch` about the horizontal (x) axis, both in degrees.
void Turn(FlatMesh& mesh, Vec3 centre, double yaw, double pitch) {
  const double cy = std::cos(yaw * kPi / 180), sy = std::sin(yaw * kPi / 180);
  const double cp = std::cos(pitch * kPi / 180), sp = std::sin(pitch * kPi / 180);
  for (Vec3& v : mesh.vertices) {
    const Vec3 d = v - centre;
    const Vec3 yawed{d.x * cy - d.y * sy, d.x * sy + d.y * cy, d.z};
    v = centre + Vec3{yawed.x, yawed.y * cp - yawed.z * sp, yawed.y * sp + yawed.z * cp};
  }
}

FlatMesh Named(const char* name, int colour) {
  FlatMesh mesh;
  mesh.name = name;
  mesh.colour = colour;
  return mesh;
}

}  // namespace

void OrientOutward(FlatMesh& mesh, Vec3 centre) {
  for (Triangle& f : mesh.faces) {
    const Vec3 a = mesh.vertices[static_cast<size_t>(f[0])];
    const Vec3 b = mesh.vertices[static_cast<size_t>(f[1])];
    const Vec3 c = mesh.vertices[static_cast<size_t>(f[2])];
    if (Dot(Cross(b - a, c - a), (1.0 / 3.0) * (a + b + c) - centre) < 0) std::swap(f[1], f[2]);
  }
}

std::vector<FlatMesh> MakeSpikedStar() {
  std::vector<Vec3> ico;
  std::vector<Triangle> faces;
  Icosahedron(ico, faces);
  constexpr double kCore = 26, kSpike = 64;
  FlatMesh core = Named("StarCore", Ramp(1));
  FlatMesh spikes = Named("StarSpikes", Ramp(0));
  for (const Vec3& v : ico) core.vertices.push_back(kCore * v);
  core.faces = faces;
  OrientOutward(core, {});
  // Each face of the core grows a three-sided spike along its centre direction.
  for (const Triangle& f : faces) {
    FlatMesh spike;
    Vec3 mid;
    for (int c : f) {
      spike.vertices.push_back(kCore * ico[static_cast<size_t>(c)]);
      mid = mid + ico[static_cast<size_t>(c)];
    }
    spike.vertices.push_back(kSpike * Normalised(mid));
    spike.faces = {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
    OrientOutward(spike, {});
    const int base = static_cast<int>(spikes.vertices.size());
    spikes.vertices.insert(spikes.vertices.end(), spike.vertices.begin(), spike.vertices.end());
    for (Triangle t : spike.faces) spikes.faces.push_back({t[0] + base, t[1] + base, t[2] + base});
  }
  // A thin ring around the waist, tilted, made of flat segments.
  FlatMesh ring = Named("StarRing", Ramp(3));
  constexpr int kSegments = 24;
  for (int i = 0; i < kSegments; ++i) {
    const double a0 = 2 * kPi * i / kSegments, a1 = 2 * kPi * (i + 1) / kSegments;
    const double inner = 70, outer = 78;
    FlatMesh segment = Prism({{inner * std::cos(a0), 0, inner * std::sin(a0)},
                              {outer * std::cos(a0), 0, outer * std::sin(a0)},
                              {outer * std::cos(a1), 0, outer * std::sin(a1)},
                              {inner * std::cos(a1), 0, inner * std::sin(a1)}},
                             6);
    // Tilt the ring out of the viewer's plane, by an angle that leaves none of
    // its faces parallel to one of the core's (those would share its colour).
    Turn(segment, {}, 0, 56);
    AddPart(ring, segment);
  }
  return {core, spikes, ring};
}

std::vector<FlatMesh> MakeSpacecraft() {
  FlatMesh hull = Named("Hull", Ramp(0));
  // Fuselage along x: an octagonal body that narrows into a nose.
  const double stations[][2] = {{-48, 9}, {-30, 12}, {10, 11}, {34, 6}, {56, 0.5}};
  constexpr int kSides = 8;
  for (const auto& s : stations) {
    for (int k = 0; k < kSides; ++k) {
      const double a = 2 * kPi * (k + 0.5) / kSides;
      hull.vertices.push_back({s[0], s[1] * std::cos(a), s[1] * std::sin(a) * 0.8});
    }
  }
  for (int s = 0; s + 1 < 5; ++s) {
    for (int k = 0; k < kSides; ++k) {
      const int a = s * kSides + k, b = s * kSides + (k + 1) % kSides;
      hull.faces.push_back({a, b, b + kSides});
      hull.faces.push_back({a, b + kSides, a + kSides});
    }
  }
  for (int k = 1; k + 1 < kSides; ++k) hull.faces.push_back({0, k, k + 1});
  const int nose = 4 * kSides;
  for (int k = 1; k + 1 < kSides; ++k) hull.faces.push_back({nose, nose + k, nose + k + 1});
  OrientOutward(hull, {0, 0, 0});

  FlatMesh wings = Named("Wings", Ramp(1));
  for (double side : {1.0, -1.0}) {
    FlatMesh wing = Prism(
        {{-36, 0, side * 10}, {4, 0, side * 10}, {-14, 0, side * 52}, {-34, 0, side * 52}}, 3);
    // Built standing in the x-z plane; wings lie in x-y, raised towards their
    // tips, so that no face of theirs is parallel to a fin's or an engine's.
    for (Vec3& v : wing.vertices) v = {v.x, v.z, v.y - 1};
    Turn(wing, {0, side * 10, -1}, 0, side * 8);
    AddPart(wings, wing);
  }
  FlatMesh fins = Named("Fins", Ramp(2));
  // Leaning a little to one side, off the planes of the wings' edges.
  FlatMesh fin = Prism({{-46, 0, 8}, {-30, 0, 8}, {-40, 0, 28}, {-48, 0, 28}}, 3);
  Turn(fin, {-40, 0, 8}, 0, 10);
  AddPart(fins, fin);

  FlatMesh engines = Named("Engines", Ramp(3));
  for (double side : {1.0, -1.0}) {
    FlatMesh engine;
    constexpr int kRound = 6;
    for (double x : {-54.0, -28.0}) {
      for (int k = 0; k < kRound; ++k) {
        const double a = 2 * kPi * k / kRound;
        engine.vertices.push_back({x, side * 30 + 6 * std::cos(a), -4 + 6 * std::sin(a)});
      }
    }
    for (int k = 0; k < kRound; ++k) {
      const int j = (k + 1) % kRound;
      engine.faces.push_back({k, j, j + kRound});
      engine.faces.push_back({k, j + kRound, k + kRound});
    }
    for (int k = 1; k + 1 < kRound; ++k) {
      engine.faces.push_back({0, k, k + 1});
      engine.faces.push_back({kRound, kRound + k, kRound + k + 1});
    }
    // Rolled about their axis and toed in, so that neither their sides nor
    // their end caps lie parallel to the wings' or the hull's faces.
    Turn(engine, Centroid(engine.vertices), side * 8, 15);
    AddPart(engines, engine);
  }
  FlatMesh canopy = Named("Canopy", Ramp(4));
  AddPart(canopy, Geodesic(1, 7, {22, 0, 7}));
  return {hull, wings, fins, engines, canopy};
}

std::vector<FlatMesh> MakeTitleLetters() {
  constexpr double kDepth = 12, kH = 40, kW = 8;  // letter height and stroke width
  const double left = -78;
  std::vector<FlatMesh> letters;
  auto letter = [&](const char* name, int ramp) {
    letters.push_back(Named(name, Ramp(ramp)));
    return &letters.back();
  };
  // Letters stand in the x-z plane facing the viewer (along +y).
  const double x0 = left, z0 = -kH / 2, z1 = kH / 2;
  {  // T
    FlatMesh* m = letter("LetterT", 0);
    AddPart(*m, Bar(x0, z1 - kW, x0 + 28, z1, kDepth));
    AddPart(*m, Bar(x0 + 10, z0, x0 + 18, z1 - kW, kDepth));
  }
  {  // O: an octagonal ring of bars
    FlatMesh* m = letter("LetterO", 1);
    const double cx = x0 + 46, r_out = 15, r_in = 8;
    constexpr int kSides = 8;
    for (int k = 0; k < kSides; ++k) {
      const double a0 = 2 * kPi * (k + 0.5) / kSides, a1 = 2 * kPi * (k + 1.5) / kSides;
      AddPart(*m, Prism({{cx + r_in * std::cos(a0), 0, r_in * 1.33 * std::sin(a0)},
                         {cx + r_out * std::cos(a0), 0, r_out * 1.33 * std::sin(a0)},
                         {cx + r_out * std::cos(a1), 0, r_out * 1.33 * std::sin(a1)},
                         {cx + r_in * std::cos(a1), 0, r_in * 1.33 * std::sin(a1)}},
                        kDepth));
    }
  }
  {  // V
    FlatMesh* m = letter("LetterV", 2);
    const double cx = x0 + 80;
    AddPart(*m,
            Prism({{cx - 4, 0, z0}, {cx + 2, 0, z0}, {cx - 8, 0, z1}, {cx - 16, 0, z1}}, kDepth));
    AddPart(*m,
            Prism({{cx - 2, 0, z0}, {cx + 4, 0, z0}, {cx + 16, 0, z1}, {cx + 8, 0, z1}}, kDepth));
  }
  {  // E
    FlatMesh* m = letter("LetterE", 3);
    const double ex = x0 + 102;
    AddPart(*m, Bar(ex, z0, ex + kW, z1, kDepth));
    AddPart(*m, Bar(ex + kW, z1 - kW, ex + 24, z1, kDepth));
    AddPart(*m, Bar(ex + kW, -kW / 2, ex + 20, kW / 2, kDepth));
    AddPart(*m, Bar(ex + kW, z0, ex + 24, z0 + kW, kDepth));
  }
  {  // K
    FlatMesh* m = letter("LetterK", 4);
    const double kx = x0 + 132;
    AddPart(*m, Bar(kx, z0, kx + kW, z1, kDepth));
    AddPart(*m, Prism({{kx + kW, 0, -3}, {kx + kW + 6, 0, -3}, {kx + 26, 0, z1}, {kx + 17, 0, z1}},
                      kDepth));
    AddPart(*m,
            Prism({{kx + kW + 3, 0, 1}, {kx + 17, 0, z0}, {kx + 26, 0, z0}, {kx + kW + 8, 0, 5}},
                  kDepth));
  }
  // Faces with equal normals share one lit colour, that of the first of them,
  // whatever their own ramp. The letters stand on a gentle arc, each turned
  // 12 degrees from its neighbour, and rock forward and back by turns (the V least), far
  // enough that their whole-number corners keep the tilt: no two letters
  // share a normal, and each shows in its own ramp.
  const double lean[] = {12, -12, 4, -20, 20};
  for (size_t k = 0; k < letters.size(); ++k) {
    Turn(letters[k], Centroid(letters[k].vertices), 12.0 * (static_cast<double>(k) - 2.0),
         lean[k % std::size(lean)]);
  }
  return letters;
}

std::vector<FlatMesh> MakeGear() {
  FlatMesh gear = Named("Gear", Ramp(0));
  constexpr int kTeeth = 14;
  std::vector<Vec3> outline;
  for (int t = 0; t < kTeeth; ++t) {
    const double a = 2 * kPi * t / kTeeth, step = 2 * kPi / kTeeth;
    for (auto [fraction, radius] :
         {std::pair{0.0, 52.0}, {0.18, 52.0}, {0.32, 64.0}, {0.68, 64.0}, {0.82, 52.0}}) {
      const double angle = a + fraction * step;
      outline.push_back({radius * std::cos(angle), 0, radius * std::sin(angle)});
    }
  }
  // A ring gear: front and back faces between the bore and the teeth, walls
  // outside and inside. Each face is turned towards its own side.
  constexpr double kHalfWidth = 7, kBore = 26;
  const int n = static_cast<int>(outline.size());
  for (double y : {kHalfWidth, -kHalfWidth}) {
    for (const Vec3& p : outline) gear.vertices.push_back({p.x, y, p.z});
    for (const Vec3& p : outline) {
      const double angle = std::atan2(p.z, p.x);
      gear.vertices.push_back({kBore * std::cos(angle), y, kBore * std::sin(angle)});
    }
  }
  auto add = [&](int a, int b, int c, Vec3 towards) {
    const Vec3 pa = gear.vertices[static_cast<size_t>(a)],
               pb = gear.vertices[static_cast<size_t>(b)],
               pc = gear.vertices[static_cast<size_t>(c)];
    if (Dot(Cross(pb - pa, pc - pa), towards) < 0) std::swap(b, c);
    gear.faces.push_back({a, b, c});
  };
  const int back = 2 * n;  // the back face's vertices follow the front's
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    const int outer_i = i, outer_j = j, inner_i = n + i, inner_j = n + j;
    const Vec3 mid = outline[static_cast<size_t>(i)] + outline[static_cast<size_t>(j)];
    for (auto [offset, side] : {std::pair{0, 1.0}, {back, -1.0}}) {
      add(offset + outer_i, offset + outer_j, offset + inner_j, {0, side, 0});
      add(offset + outer_i, offset + inner_j, offset + inner_i, {0, side, 0});
    }
    add(outer_i, outer_j, back + outer_j, mid);
    add(outer_i, back + outer_j, back + outer_i, mid);
    add(inner_i, inner_j, back + inner_j, -1.0 * mid);
    add(inner_i, back + inner_j, back + inner_i, -1.0 * mid);
  }
  // The hub and the moons turned against each other and against the gear's
  // walls, whose faces they would otherwise parallel and share colours with.
  FlatMesh hub = Named("Hub", Ramp(1));
  FlatMesh ball = Geodesic(1, 17, {0, 0, 0});
  Turn(ball, {0, 0, 0}, 9, 5);
  AddPart(hub, ball);
  FlatMesh moons = Named("Moons", Ramp(2));
  for (double z : {72.0, -72.0}) {
    FlatMesh moon = Geodesic(1, 8, {0, 0, z});
    Turn(moon, {0, 0, z}, 35, 17);
    AddPart(moons, moon);
  }
  return {gear, hub, moons};
}

}  // namespace mkdata
