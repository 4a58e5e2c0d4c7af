#include "demo/poly/smooth_object.h"

#include "demo/poly/depth_list.h"
#include "demo/poly/depth_sort.h"
#include "demo/poly/object_arrays.h"
#include "demo/poly/shade_count.h"
#include "demo/poly/shaded_fill.h"

namespace demo {

namespace {

// Faces whose average depth plus distance is below this reach the viewer's
// plane and are left out.
constexpr int32_t kNearestDepth = 200;

// Both sides are lit: a normal turned away gets the shade of one turned
// towards the viewer, from 0 edge-on to ShadeCount for a unit normal.
uint8_t VertexShade(const ObjectRotation& rotation, const SmoothVertex& v) {
  int32_t depth = RotatedNormalDepth(rotation, v.nx, v.ny, v.nz);
  int32_t u;
  if (ShadeCount == 128) {
    u = -(depth >> 9);
  } else {
    u = int32_t(uint32_t(-(depth >> 8)) * uint32_t(int32_t(ShadeCount))) >> 8;
  }
  return uint8_t(u < 0 ? -u : u);
}

}  // namespace

int SmoothObjectCreate(SmoothObject& object, int16_t vertexCount, int16_t faceCount,
                       int16_t indexCapacity) {
  return CreateObjectArrays(object, vertexCount, faceCount, indexCapacity);
}

void SmoothObjectDestroy(SmoothObject& object) {
  DestroyObjectArrays(object);
}

int SmoothObjectSetVertex(SmoothObject& object, int16_t n, int32_t x, int32_t y, int32_t z) {
  return SetObjectVertex(object, n, x, y, z);
}

int SmoothObjectAddTriangle(SmoothObject& object, int16_t f, int16_t a, int16_t b, int16_t c,
                            uint16_t colour) {
  AppendTriangle(object, f, a, b, c).colour = uint8_t(colour);
  return 1;
}

void RenderSmoothObject(SmoothObject& object) {
  ObjectRotation rotation = ProjectObject(object);
  SmoothVertex* vertices = ObjectVertices(object);
  const SmoothFace* faces = ObjectFaces(object);
  const int16_t* indices = ObjectIndices(object);

  int16_t entered = 0;
  for (int16_t f = 0; f < object.faceCount; ++f) {
    const SmoothFace& face = faces[f];
    if (face.count <= 0) continue;
    FaceView view = ViewFace(vertices, indices, face.first);
    if (!FaceOnScreen(view.corners) ||
        !FaceTowardsViewer(view.corners[0], view.corners[1], view.corners[2])) {
      continue;
    }
    if (int32_t(uint32_t(view.depth) + uint32_t(object.pose.distance)) < kNearestDepth) continue;
    PutDepthEntry(entered, int16_t(view.depth), f);
    ++entered;
  }
  SortDepthList(0, int16_t(entered - 1));

  for (int16_t n = 1; n < object.vertexCount; ++n) {
    vertices[n].shade = VertexShade(rotation, vertices[n]);
  }

  ShadedPoint points[kMaxPolygonCorners];
  for (int16_t e = 0; e < entered; ++e) {
    const SmoothFace& face = faces[DepthList[e].face];
    int16_t count = face.count < kMaxPolygonCorners ? face.count : int16_t(kMaxPolygonCorners);
    bool offScreen = false;
    for (int16_t j = 0; j < count; ++j) {
      const SmoothVertex& v = vertices[indices[face.first + j]];
      points[j] = {v.column, v.row, uint16_t(face.colour + v.shade)};
      offScreen = offScreen || OffScreen(v.row, v.column);
    }
    if (object.needsClipping && offScreen) {
      FillShadedPolygonClipped(count, points);
    } else {
      FillShadedPolygon(count, points);
    }
  }
}

}  // namespace demo
