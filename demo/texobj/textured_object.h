// TexturedObject: a polygon mesh painted with a picture and lit per vertex. Its
// vertices are numbered from 1 (slot 0 is never transformed, lit or used), its
// faces are closed corner loops of at most five entries, and each corner entry
// carries the texel it shows. The renderer writes the vertices' projection and
// light and the object's screen box every frame.
#pragma once

#include <cstdint>

#include "demo/gfx/image_buffer.h"
#include "demo/texobj/far_array.h"
#include "demo/texobj/mesh.h"

namespace demo {

struct TexturedVertex {
  int16_t x, y, z;  // model coordinates, x mirrored
  int32_t depth;    // rotated depth of the last transform, 1/64 model unit
  int16_t row, column;
  int16_t light;       // 0 .. 100
  int16_t nx, ny, nz;  // vertex normal, length about 254
};

struct TexturePoint {
  int16_t row, column;
};

constexpr int kMaxFaceEntries = 5;

struct TexturedFace {
  int16_t first;  // position of the first entry in indices
  int16_t count;  // entries, the closing repeat of the first corner included
  TexturePoint texel[kMaxFaceEntries];
  const ImageBuffer* texture;
};

// The vertex and face arrays each stay within one 64 KiB segment as the records
// are laid out on the PC (22 and 26 bytes).
constexpr int16_t kMaxTexturedVertices = 2978;
constexpr int16_t kMaxTexturedFaces = 2520;

struct TexturedObject {
  int32_t distance = 0;  // added to every rotated depth, 1/64 model unit
  FarArray<TexturedVertex> vertices;
  FarArray<TexturedFace> faces;
  FarArray<int16_t> indices;
  int16_t centreRow = 0;
  int16_t centreColumn = 0;
  int16_t angle1 = 0;  // 512ths of a turn, low 9 bits used
  int16_t angle2 = 0;
  int16_t vertexCount = 0;
  int16_t faceCount = 0;
  int16_t indexCapacity = 0;
  int16_t indexUsed = 0;
  // The screen box of the last projection: smallest column and row, largest
  // plus 1.
  int16_t minColumn = 0, minRow = 0;
  int16_t endColumn = 0, endRow = 0;
  uint16_t needsClipping = 0;
};

// 1, or 0 as soon as one array cannot be had (those obtained stay with the
// record for TexturedObjectDestroy) or the counts exceed the limits above. The
// arrays start zeroed. "Error interno" for a record that still holds arrays.
int TexturedObjectCreate(TexturedObject& object, int16_t vertexCount, int16_t faceCount,
                         int16_t indexCapacity);
void TexturedObjectDestroy(TexturedObject& object);
// Creates the object and copies the mesh's vertices (x mirrored), faces and
// entries; 0 when it cannot be created. A face of other than 4 or 5 entries, or
// one naming an entry or vertex that does not exist, ends the program with
// "Error interno".
int TexturedObjectFromMesh(TexturedObject& object, const Mesh& mesh);
// The low 16 bits of the first four, the whole distance.
void SetObjectPose(TexturedObject& object, int32_t centreColumn, int32_t centreRow, int32_t angle1,
                   int32_t angle2, int32_t distance);

}  // namespace demo
