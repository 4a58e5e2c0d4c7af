// What the polygon object kinds share besides their record: creating and
// releasing its three arrays, the checks that keep every face inside them, and
// the per-frame projection of all vertices.
#pragma once

#include <cstdint>
#include <cstring>

#include "demo/poly/object_transform.h"
#include "demo/poly/polygon_object.h"
#include "demo/runtime/fatal_error.h"
#include "doslib/far_memory.h"

namespace demo {

// A far block is addressed with 16-bit offsets.
constexpr uint32_t kMaxArrayBytes = 65535;

// A zeroed block of count records; {0, 0} for none, false when it cannot be had.
inline bool AllocZeroedArray(FarPtr& block, int16_t count, uint32_t recordBytes) {
  block = {};
  if (count < 0) return false;
  if (count == 0) return true;
  uint32_t bytes = uint32_t(count) * recordBytes;
  if (bytes > kMaxArrayBytes) return false;
  block = dos::FarAlloc(bytes);
  if (block.seg == 0) return false;
  std::memset(dos::HostPtr(block), 0, bytes);
  return true;
}

template <class Vertex, class Face>
int CreateObjectArrays(PolygonObject<Vertex, Face>& object, int16_t vertexCount, int16_t faceCount,
                       int16_t indexCapacity) {
  if (object.vertices.seg != 0 || object.faces.seg != 0 || object.indices.seg != 0) {
    FatalError(kInternalError);
  }
  object.vertexCount = vertexCount;
  object.faceCount = faceCount;
  object.indexCapacity = indexCapacity;
  object.indexUsed = 0;
  object.minColumn = object.minRow = object.endColumn = object.endRow = 0;
  object.needsClipping = 0;
  if (!AllocZeroedArray(object.vertices, vertexCount, sizeof(Vertex))) return 0;
  if (!AllocZeroedArray(object.faces, faceCount, sizeof(Face))) return 0;
  if (!AllocZeroedArray(object.indices, indexCapacity, sizeof(int16_t))) return 0;
  return 1;
}

// Any record with the three arrays: an object of any kind or a Mesh.
template <class Object>
void DestroyObjectArrays(Object& object) {
  for (FarPtr* block : {&object.vertices, &object.faces, &object.indices}) {
    if (block->seg != 0) dos::FarFree(*block);
    *block = {};
  }
}

template <class Vertex, class Face>
int SetObjectVertex(PolygonObject<Vertex, Face>& object, int16_t n, int32_t x, int32_t y,
                    int32_t z) {
  if (n < 0 || n >= object.vertexCount) return 0;
  Vertex& v = ObjectVertices(object)[n];
  v.x = int16_t(-x);
  v.y = int16_t(y);
  v.z = int16_t(z);
  return 1;
}

// Appends the closed loop a, b, c, a as face f (its first index position and
// its four entries) and returns the face for its colour. A face, corner or
// index position outside the arrays would make the renderer read or write
// outside the object: "Error interno".
template <class Vertex, class Face>
Face& AppendTriangle(PolygonObject<Vertex, Face>& object, int16_t f, int16_t a, int16_t b,
                     int16_t c) {
  auto isVertex = [&](int16_t n) { return n >= 0 && n < object.vertexCount; };
  if (f < 0 || f >= object.faceCount || !isVertex(a) || !isVertex(b) || !isVertex(c) ||
      object.indexUsed < 0 || object.indexUsed > object.indexCapacity - 4) {
    FatalError(kInternalError);
  }
  int16_t first = object.indexUsed;
  int16_t* indices = ObjectIndices(object);
  indices[first] = a;
  indices[first + 1] = b;
  indices[first + 2] = c;
  indices[first + 3] = a;
  object.indexUsed = int16_t(first + 4);
  Face& face = ObjectFaces(object)[f];
  face.first = first;
  face.count = 4;
  return face;
}

// Rotates and projects vertices 1 ... vertexCount - 1 at the object's pose
// into their depth, row and column, and sets the screen box and needsClipping.
template <class Vertex, class Face>
ObjectRotation ProjectObject(PolygonObject<Vertex, Face>& object) {
  const ObjectRotation rotation = MakeObjectRotation(object.pose);
  // Copies the vertex stores cannot alias: the loop keeps them in registers.
  const ObjectRotation r = rotation;
  const ObjectPose pose = object.pose;
  const int16_t count = object.vertexCount;
  Vertex* vertices = ObjectVertices(object);
  ProjectionBox box;
  for (int16_t n = 1; n < count; ++n) {
    Vertex& v = vertices[n];
    ProjectedVertex p = ProjectVertex(r, pose, v.x, v.y, v.z);
    v.depth = p.depth;
    v.row = p.row;
    v.column = p.column;
    box.Widen(p.row, p.column);
  }
  object.minColumn = box.minColumn;
  object.minRow = box.minRow;
  object.endColumn = box.endColumn;
  object.endRow = box.endRow;
  object.needsClipping = box.NeedsClipping() ? 1 : 0;
  return rotation;
}

// The screen corners of a face's first four index entries and their average
// depth (32-bit).
struct FaceView {
  FaceCorner corners[4];
  int32_t depth;
};

template <class Vertex>
FaceView ViewFace(const Vertex* vertices, const int16_t* indices, int16_t first) {
  FaceView view;
  uint32_t sum = 0;
  for (int j = 0; j < 4; ++j) {
    const Vertex& v = vertices[indices[first + j]];
    view.corners[j] = {v.row, v.column};
    sum += uint32_t(v.depth);
  }
  view.depth = int32_t(sum) >> 2;
  return view;
}

// The renderers pass at most this many corners to a fill.
constexpr int kMaxPolygonCorners = 10;

}  // namespace demo
