#include "demo/texobj/textured_renderer.h"

#include "demo/poly/depth_list.h"
#include "demo/poly/depth_sort.h"
#include "demo/poly/object_arrays.h"
#include "demo/texobj/textured_fills.h"

namespace demo {

namespace {

// A face nearer than this (average rotated depth plus distance) is left out.
constexpr int32_t kNearestDepth = 9728;
constexpr int16_t kBrightest = 100;

// Enters the faces that are on the screen, facing (an edge-on face counts) and
// not too near into the DepthList; returns how many. A record that holds no
// triangle or quad (never filled) is passed over.
int16_t EnterVisibleFaces(const TexturedObject& object) {
  const TexturedVertex* vertices = ObjectVertices(object);
  const TexturedFace* faces = ObjectFaces(object);
  const int16_t* indices = ObjectIndices(object);
  int16_t entered = 0;
  for (int16_t f = 0; f < object.faceCount; ++f) {
    if (faces[f].count < 4 || faces[f].count > kMaxFaceEntries) continue;
    const FaceView view = ViewFace(vertices, indices, faces[f].first);
    if (!FaceOnScreen(view.corners)) continue;
    const FacingProducts turn = FaceTurn(view.corners[0], view.corners[1], view.corners[2]);
    if (turn.p < turn.q) continue;
    if (int32_t(uint32_t(view.depth) + uint32_t(object.pose.distance)) < kNearestDepth) continue;
    PutDepthEntry(entered, int16_t(view.depth), f);
    ++entered;
  }
  return entered;
}

// The rotated normal's depth with its sign turned: a vertex facing the viewer
// straight on would get 127, so the top levels are never reached.
void LightVertices(TexturedObject& object, const ObjectRotation& rotation) {
  TexturedVertex* vertices = ObjectVertices(object);
  for (int16_t n = 1; n < object.vertexCount; ++n) {
    TexturedVertex& v = vertices[n];
    const int16_t light = int16_t(-(RotatedNormalDepth(rotation, v.nx, v.ny, v.nz) >> 9));
    v.light = light < 0 ? int16_t(0) : light > kBrightest ? kBrightest : light;
  }
}

void PaintFace(const TexturedObject& object, const TexturedFace& face) {
  const TexturedVertex* vertices = ObjectVertices(object);
  const int16_t* indices = ObjectIndices(object);
  if (face.texture == nullptr) FatalError(kInternalError);
  PolyCorner corners[kMaxFaceEntries];
  bool offScreen = false;
  for (int j = 0; j < face.count; ++j) {
    const TexturedVertex& v = vertices[indices[face.first + j]];
    corners[j] = {v.column, v.row, v.light, face.texel[j].column, face.texel[j].row};
    offScreen = offScreen || OffScreen(v.row, v.column);
  }
  // Only a corner off the screen needs the clipping fill, even when the box
  // reaches column 319 or row 199.
  if (object.needsClipping != 0 && offScreen)
    FillTexturedPolygonClipped(face.count, corners, *face.texture);
  else
    FillTexturedPolygon(face.count, corners, *face.texture);
}

}  // namespace

void RenderTexturedObject(TexturedObject& object, int16_t mode) {
  const ObjectRotation rotation = ProjectObject(object);
  if (mode == ProjectOnly) return;
  const int16_t entered = EnterVisibleFaces(object);
  SortDepthList(0, int16_t(entered - 1));
  LightVertices(object, rotation);
  const TexturedFace* faces = ObjectFaces(object);
  for (int16_t k = 0; k < entered; ++k) PaintFace(object, faces[DepthList[k].face]);
}

void AttachTexture(TexturedObject& object, const ImageBuffer& picture) {
  RenderTexturedObject(object, ProjectOnly);
  const uint16_t boxColumns = uint16_t(object.endColumn - object.minColumn);
  const uint16_t boxRows = uint16_t(object.endRow - object.minRow);
  const uint16_t texelColumns = uint16_t(picture.width - 2);
  const uint16_t texelRows = uint16_t(picture.height - 2);
  // Products modulo 65536, quotients truncated.
  const auto stretch = [](int16_t offset, uint16_t texels, uint16_t box) {
    if (box == 0) return int16_t(0);
    return int16_t(uint16_t(uint32_t(uint16_t(offset)) * texels) / box);
  };
  const TexturedVertex* vertices = ObjectVertices(object);
  const int16_t* indices = ObjectIndices(object);
  TexturedFace* faces = ObjectFaces(object);
  for (int16_t f = 0; f < object.faceCount; ++f) {
    TexturedFace& face = faces[f];
    face.texture = &picture;
    for (int k = 0; k < face.count; ++k) {
      const TexturedVertex& w = vertices[indices[face.first + k]];
      face.texel[k].column =
          stretch(int16_t(w.column - object.minColumn), texelColumns, boxColumns);
      face.texel[k].row = stretch(int16_t(w.row - object.minRow), texelRows, boxRows);
    }
  }
}

}  // namespace demo
