// The record every polygon object kind is: three arrays in DOS memory (vertex
// records, face records, 16-bit vertex numbers face after face), the pose, the
// four counts, and the screen box of the last frame. A kind is this record with
// its own vertex and face records; its vertex record begins with x, y, z,
// depth, row and column. The record itself is a plain value owned by its
// scene.
#pragma once

#include <cstdint>

#include "demo/poly/object_pose.h"
#include "doslib/far_memory.h"
#include "doslib/program.h"

namespace demo {

using dos::FarPtr;

template <class VertexRecord, class FaceRecord>
struct PolygonObject {
  using Vertex = VertexRecord;
  using Face = FaceRecord;

  FarPtr vertices{};  // Vertex[vertexCount], slot 0 the spare at the origin
  FarPtr faces{};     // Face[faceCount]
  FarPtr indices{};   // int16_t[indexCapacity]
  ObjectPose pose;
  int16_t vertexCount = 0;
  int16_t faceCount = 0;
  int16_t indexCapacity = 0;
  int16_t indexUsed = 0;
  // Screen box of the last frame: smallest column and row, largest plus one.
  int16_t minColumn = 0, minRow = 0, endColumn = 0, endRow = 0;
  uint16_t needsClipping = 0;  // the last frame's box is not wholly on screen
};

template <class Record>
Record* HostArray(FarPtr block) {
  return block.seg == 0 ? nullptr : reinterpret_cast<Record*>(dos::HostPtr(block));
}

// Host views of the arrays; none before they are created.
template <class Vertex, class Face>
Vertex* ObjectVertices(const PolygonObject<Vertex, Face>& object) {
  return HostArray<Vertex>(object.vertices);
}
template <class Vertex, class Face>
Face* ObjectFaces(const PolygonObject<Vertex, Face>& object) {
  return HostArray<Face>(object.faces);
}
template <class Vertex, class Face>
int16_t* ObjectIndices(const PolygonObject<Vertex, Face>& object) {
  return HostArray<int16_t>(object.indices);
}

}  // namespace demo
