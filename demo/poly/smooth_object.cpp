#include "demo/poly/smooth_object.h"

#include "demo/poly/depth_list.h"
#include "demo/poly/depth_sort.h"
#include "demo/poly/object_arrays.h"
#include "demo/poly/shade_count.h"
#include "demo/poly/shaded_fill.h"
#include "demo/runtime/fatal_error.h"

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

// The most vertex records one array holds.
constexpr int16_t kMaxSmoothVertices = int16_t(kMaxArrayBytes / sizeof(SmoothVertex));

// A corner's place against the screen, compared unsigned: bit 0 its column is
// below 320, bit 1 its row below 200.
constexpr uint8_t kColumnOnScreen = 1;
constexpr uint8_t kRowOnScreen = 2;

uint8_t ScreenBounds(const SmoothVertex& v) {
  return uint8_t((uint16_t(v.column) < 320 ? kColumnOnScreen : 0) |
                 (uint16_t(v.row) < 200 ? kRowOnScreen : 0));
}
// The bounds of a face's corners or-ed together: FaceOnScreen.
bool SomeCornerInBothBounds(uint8_t cornersBounds) {
  return cornersBounds == (kColumnOnScreen | kRowOnScreen);
}
// Not OffScreen.
bool WhollyOnScreen(uint8_t bounds) {
  return bounds == (kColumnOnScreen | kRowOnScreen);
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
  if (object.vertexCount > kMaxSmoothVertices) FatalError(kInternalError);
  ObjectRotation rotation = ProjectObject(object);
  SmoothVertex* vertices = ObjectVertices(object);
  const SmoothFace* faces = ObjectFaces(object);
  const int16_t* indices = ObjectIndices(object);

  // Each vertex is a corner of several faces: its screen bounds are found once
  // here, and a face's on-screen and off-screen tests combine its corners'.
  uint8_t bounds[kMaxSmoothVertices];
  for (int16_t n = 0; n < object.vertexCount; ++n) bounds[n] = ScreenBounds(vertices[n]);
  for (int16_t n = 1; n < object.vertexCount; ++n) {
    vertices[n].shade = VertexShade(rotation, vertices[n]);
  }

  int16_t entered = 0;
  for (int16_t f = 0; f < object.faceCount; ++f) {
    const SmoothFace& face = faces[f];
    if (face.count <= 0) continue;
    const int16_t* corner = indices + face.first;
    if (!SomeCornerInBothBounds(bounds[corner[0]] | bounds[corner[1]] | bounds[corner[2]] |
                                bounds[corner[3]])) {
      continue;
    }
    const SmoothVertex& p0 = vertices[corner[0]];
    const SmoothVertex& p1 = vertices[corner[1]];
    const SmoothVertex& p2 = vertices[corner[2]];
    if (!FaceTowardsViewer({p0.row, p0.column}, {p1.row, p1.column}, {p2.row, p2.column})) continue;
    uint32_t sum = uint32_t(p0.depth) + uint32_t(p1.depth) + uint32_t(p2.depth) +
                   uint32_t(vertices[corner[3]].depth);
    int32_t depth = int32_t(sum) >> 2;
    if (int32_t(uint32_t(depth) + uint32_t(object.pose.distance)) < kNearestDepth) continue;
    PutDepthEntry(entered, int16_t(depth), f);
    ++entered;
  }
  SortDepthList(0, int16_t(entered - 1));

  ShadedPoint points[kMaxPolygonCorners];
  for (int16_t e = 0; e < entered; ++e) {
    const SmoothFace& face = faces[DepthList[e].face];
    int16_t count = face.count < kMaxPolygonCorners ? face.count : int16_t(kMaxPolygonCorners);
    bool offScreen = false;
    for (int16_t j = 0; j < count; ++j) {
      int16_t n = indices[face.first + j];
      const SmoothVertex& v = vertices[n];
      points[j] = {v.column, v.row, uint16_t(face.colour + v.shade)};
      offScreen = offScreen || !WhollyOnScreen(bounds[n]);
    }
    if (object.needsClipping && offScreen) {
      FillShadedPolygonClipped(count, points);
    } else {
      FillShadedPolygon(count, points);
    }
  }
}

}  // namespace demo
