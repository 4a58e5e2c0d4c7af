#include "demo/texobj/vertex_normals.h"

#include <cmath>
#include <limits>

#include "demo/poly/object_arrays.h"

namespace demo {

namespace {

struct Normal {
  int16_t c[3];
};

// The processor's float-to-integer store: a value that does not fit (or no
// number at all) comes out as the most negative integer.
template <typename Int>
Int TruncateTowardsZero(double value) {
  constexpr double kLow = double(std::numeric_limits<Int>::min()) - 1;
  constexpr double kHigh = double(std::numeric_limits<Int>::max()) + 1;
  if (!(value > kLow && value < kHigh)) return std::numeric_limits<Int>::min();
  return Int(value);
}

// The square root of a sum of squares formed in 32 bits as the integer unit
// forms it (wrapping), kept in single precision.
float Length(int32_t x, int32_t y, int32_t z) {
  const uint32_t sum =
      uint32_t(x) * uint32_t(x) + uint32_t(y) * uint32_t(y) + uint32_t(z) * uint32_t(z);
  return std::sqrt(float(int32_t(sum)));
}

// (x, y, z) scaled to length `scale`; (0, 0, 0) for a zero vector.
Normal Scaled(int32_t x, int32_t y, int32_t z, int scale) {
  const float length = Length(x, y, z);
  if (length == 0) return {0, 0, 0};
  const auto component = [&](int32_t c) {
    return TruncateTowardsZero<int16_t>(double(c) * scale / double(length));
  };
  return {component(x), component(y), component(z)};
}

struct Cross {
  int32_t x, y, z;
};

// B x A for A = P1 - P0 and B = P2 - P0, with 16-bit differences, evaluated in
// floating point.
Cross EdgeCross(const TexturedVertex& p0, const TexturedVertex& p1, const TexturedVertex& p2) {
  const double ax = int16_t(p1.x - p0.x), ay = int16_t(p1.y - p0.y), az = int16_t(p1.z - p0.z);
  const double bx = int16_t(p2.x - p0.x), by = int16_t(p2.y - p0.y), bz = int16_t(p2.z - p0.z);
  return {TruncateTowardsZero<int32_t>(az * by - ay * bz),
          TruncateTowardsZero<int32_t>(ax * bz - az * bx),
          TruncateTowardsZero<int32_t>(ay * bx - ax * by)};
}

}  // namespace

void FaceNormal(const TexturedObject& object, int face, int16_t* normal) {
  const TexturedFace& f = ObjectFaces(object)[face];
  const TexturedVertex* vertices = ObjectVertices(object);
  const int16_t* indices = ObjectIndices(object);
  const auto corner = [&](int k) -> const TexturedVertex& {
    return vertices[indices[f.first + k]];
  };
  Cross n = EdgeCross(corner(0), corner(1), corner(2));
  if (n.x == 0 && n.y == 0 && n.z == 0) n = EdgeCross(corner(0), corner(2), corner(3));
  const Normal scaled = Scaled(n.x, n.y, n.z, 256);
  for (int c = 0; c < 3; ++c) normal[c] = scaled.c[c];
}

int FacesOfVertex(const TexturedObject& object, int16_t vertex, int16_t* list) {
  const TexturedFace* faces = ObjectFaces(object);
  const int16_t* indices = ObjectIndices(object);
  int n = 0;
  for (int f = 0; f < object.faceCount; ++f) {
    const TexturedFace& face = faces[f];
    for (int k = 0; k < face.count - 1; ++k) {
      if (indices[face.first + k] != vertex) continue;
      list[n++] = int16_t(f);
      if (n > kMaxFacesPerVertex) FatalError(kInternalError);
    }
  }
  return n;
}

void VertexNormals(TexturedObject& object) {
  FarPtr block{};
  if (!AllocZeroedArray(block, object.faceCount, sizeof(Normal))) FatalError(kNoMemory);
  Normal* faceNormals = HostArray<Normal>(block);
  for (int f = 0; f < object.faceCount; ++f) FaceNormal(object, f, faceNormals[f].c);
  int16_t list[kFaceListEntries];
  for (int16_t v = 1; v < object.vertexCount; ++v) {
    const int n = FacesOfVertex(object, v, list);
    if (n == 0) continue;
    int32_t sx = 0, sy = 0, sz = 0;
    for (int k = 0; k < n; ++k) {
      const Normal& fn = faceNormals[list[k]];
      sx += fn.c[0];
      sy += fn.c[1];
      sz += fn.c[2];
    }
    const Normal normal = Scaled(sx, sy, sz, 254);
    TexturedVertex& vertex = ObjectVertices(object)[v];
    vertex.nx = normal.c[0];
    vertex.ny = normal.c[1];
    vertex.nz = normal.c[2];
  }
  if (block.seg != 0) dos::FarFree(block);
}

}  // namespace demo
