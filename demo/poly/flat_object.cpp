/*
 * Builds, prepares and paints meshes of flat-lit triangles. The arrays are created first, then
 * filled with vertices and faces; preparation derives a normal and a colour owner per face, which
 * rendering reads but does not change. A frame takes two passes: the first goes through the faces
 * in number order, lighting owners and listing the visible ones, and the second paints the sorted
 * list, when all owners' colours are known.
 */
#include "demo/poly/flat_object.h"

#include <cmath>

#include "demo/gfx/screen.h"
#include "demo/poly/depth_list.h"
#include "demo/poly/depth_sort.h"
#include "demo/poly/flat_fill.h"
#include "demo/poly/object_arrays.h"
#include "demo/poly/shade_count.h"
#include "demo/poly/wrapping_arithmetic.h"

namespace demo {

namespace {

struct Vector32 {
  int32_t x, y, z;
};

// The coprocessor's store of a truncated value: anything that does not fit a
// 32-bit integer (or is not a number) becomes 80000000h.
int32_t TruncateToInt32(long double value) {
  // The bounds lie one further out because truncation goes towards zero: -2147483648.5 still
  // becomes -2147483648. NaN fails the comparisons, so the negated test catches it as well.
  if (!(value > -2147483649.0L && value < 2147483648.0L)) return INT32_MIN;
  return int32_t(value);
}

// e2 x e1 of the face's first two edges, scaled to length 256.
void FaceNormal(const FlatVertex& a, const FlatVertex& b, const FlatVertex& c, FlatFace& face) {
  Vector32 e1{int16_t(b.x - a.x), int16_t(b.y - a.y), int16_t(b.z - a.z)};
  Vector32 e2{int16_t(c.x - a.x), int16_t(c.y - a.y), int16_t(c.z - a.z)};
  Vector32 n{WrapSub(e1.z * e2.y, e1.y * e2.z), WrapSub(e1.x * e2.z, e2.x * e1.z),
             WrapSub(e2.x * e1.y, e1.x * e2.y)};
  uint32_t squared =
      uint32_t(WrapMul(n.x, n.x)) + uint32_t(WrapMul(n.y, n.y)) + uint32_t(WrapMul(n.z, n.z));
  float length = float(std::sqrt(static_cast<long double>(float(int32_t(squared)))));
  auto scaled = [&](int32_t component) -> int16_t {
    if (length == 0) return 0;
    // For n = (0, 0, 100) the length is 100 and nz becomes 100 * 256 / 100 = 256. Corners on one
    // line give length 0 and a zero normal.
    return int16_t(TruncateToInt32(static_cast<long double>(WrapMul(component, 256)) / length));
  };
  face.nx = scaled(n.x);
  face.ny = scaled(n.y);
  face.nz = scaled(n.z);
}

// Exact comparison works because the normals are already scaled and truncated: parallel triangles
// of different size can match.
bool SameNormal(const FlatFace& a, const FlatFace& b) {
  return a.nx == b.nx && a.ny == b.ny && a.nz == b.nz;
}

}  // namespace

int FlatObjectCreate(FlatObject& object, int16_t vertexCount, int16_t faceCount,
                     int16_t indexCapacity) {
  if (!CreateObjectArrays(object, vertexCount, faceCount, indexCapacity)) {
    return 0;
  }
  FlatFace* faces = ObjectFaces(object);
  // A zeroed colourOwner would name face 0 as the owner.
  for (int16_t f = 0; f < faceCount; ++f) faces[f].colourOwner = kOwnColour;
  return 1;
}

void FlatObjectDestroy(FlatObject& object) {
  DestroyObjectArrays(object);
}

int FlatObjectSetVertex(FlatObject& object, int16_t n, int32_t x, int32_t y, int32_t z) {
  return SetObjectVertex(object, n, x, y, z);
}

int FlatObjectAddTriangle(FlatObject& object, int16_t f, int16_t a, int16_t b, int16_t c,
                          uint16_t colour) {
  AppendTriangle(object, f, a, b, c).baseColour = uint8_t(colour);
  return 1;
}

void FlatObjectPrepare(FlatObject& object) {
  FlatVertex* vertices = ObjectVertices(object);
  FlatFace* faces = ObjectFaces(object);
  const int16_t* indices = ObjectIndices(object);
  for (int16_t i = 0; i < object.faceCount; ++i) {
    FlatFace& face = faces[i];
    if (face.count == 0) continue;
    FaceNormal(vertices[indices[face.first]], vertices[indices[face.first + 1]],
               vertices[indices[face.first + 2]], face);
  }
  // The lowest-numbered face of each group with equal normals lights the
  // group. Faces never added take no part.
  for (int16_t i = 0; i < object.faceCount; ++i) {
    FlatFace& face = faces[i];
    face.colourOwner = kOwnColour;
    if (face.count == 0) continue;
    for (int16_t c = 0; c < i; ++c) {
      // The search stops at the lowest match, which therefore owns itself: if faces 2, 5 and 9 are
      // equal, both 5 and 9 get 2, never a chain from 9 to 5.
      if (faces[c].count != 0 && SameNormal(faces[c], face)) {
        face.colourOwner = c;
        break;
      }
    }
  }
}

void RenderFlatObject(FlatObject& object) {
  // Must come first: ViewFace reads the depth, row and column stored here, and the lighting uses
  // the returned rotation.
  ObjectRotation rotation = ProjectObject(object);
  const FlatVertex* vertices = ObjectVertices(object);
  FlatFace* faces = ObjectFaces(object);
  const int16_t* indices = ObjectIndices(object);

  int16_t entered = 0;
  for (int16_t f = 0; f < object.faceCount; ++f) {
    FlatFace& face = faces[f];
    if (face.count == 0) continue;
    FaceView view = ViewFace(vertices, indices, face.first);
    if (FaceOnScreen(view.corners) &&
        FaceTowardsViewer(view.corners[0], view.corners[1], view.corners[2])) {
      PutDepthEntry(entered, int16_t(view.depth), f);
      ++entered;
    }
    // Owners are lit even when hidden: visible faces of their group use the
    // colour in this frame.
    if (face.colourOwner == kOwnColour) {
      int32_t t = RotatedNormalDepth(rotation, face.nx, face.ny, face.nz) >> 8;
      // With t = -128 and a ShadeCount of 64 this gives 128 * 64 >> 8 = 32 steps above the base
      // colour; a negative result leaves the base colour itself.
      t = WrapMul(-t, ShadeCount) >> 8;
      face.colour = t < 0 ? face.baseColour : uint8_t(t + face.baseColour);
    }
  }
  // With nothing entered the last index is -1 and the sort returns at once.
  SortDepthList(0, int16_t(entered - 1));

  FlatPoint points[kMaxPolygonCorners];
  for (int16_t e = 0; e < entered; ++e) {
    const FlatFace& face = faces[DepthList[e].face];
    int16_t count = face.count < kMaxPolygonCorners ? face.count : kMaxPolygonCorners;
    bool offScreen = false;
    for (int16_t j = 0; j < count; ++j) {
      const FlatVertex& v = vertices[indices[face.first + j]];
      points[j] = {v.row, v.column};
      offScreen = offScreen || OffScreen(v.row, v.column);
    }
    // One lookup is enough, since an owner always lights itself.
    FillColour = face.colourOwner == kOwnColour ? face.colour : faces[face.colourOwner].colour;
    if (object.needsClipping && offScreen) {
      FillFlatPolygonClipped(count, points);
    } else {
      FillFlatPolygon(count, points);
    }
  }
}

}  // namespace demo
