// Triangle meshes as the data build models them, in the files' own coordinates:
// x to the right, y towards the viewer, z up (the demo mirrors x when it reads
// them). Corners run counter-clockwise seen from outside, which is the order
// the demo's facing test accepts for a face turned towards the viewer.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace mkdata {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(double s, Vec3 a) {
  return {s * a.x, s * a.y, s * a.z};
}
inline double Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec3 a) {
  return std::sqrt(Dot(a, a));
}
inline Vec3 Normalised(Vec3 a) {
  const double length = Length(a);
  return length > 0 ? (1.0 / length) * a : Vec3{};
}

using Triangle = std::array<int, 3>;  // 0-based corners

// One named object of an ASC file; all its faces share one ramp base colour.
struct FlatMesh {
  std::string name;
  int colour = 16;
  std::vector<Vec3> vertices;
  std::vector<Triangle> faces;
};

// A mesh with a normal per vertex and a ramp base colour per face.
struct SmoothMesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // unit length, pointing out of the surface
  std::vector<Triangle> faces;
  std::vector<int> colours;  // one per face
};

}  // namespace mkdata
