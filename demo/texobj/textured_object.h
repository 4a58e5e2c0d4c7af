// TexturedObject: a polygon mesh painted with a picture and lit per vertex. Its
// vertices are numbered from 1 (slot 0 is never transformed, lit or used), its
// faces are closed corner loops of at most five entries, and each corner entry
// carries the texel it shows. The renderer writes the vertices' projection and
// light and the object's screen box every frame. Its three arrays are at most
// 65535 bytes each.
#pragma once

#include <cstdint>

#include "demo/gfx/image_buffer.h"
#include "demo/poly/polygon_object.h"
#include "demo/texobj/mesh.h"

namespace demo {

#pragma pack(push, 2)
struct TexturedVertex {
  int16_t x, y, z;  // model coordinates, x mirrored
  int32_t depth;    // rotated depth of the last transform, 1/64 model unit
  int16_t row, column;
  int16_t light;       // 0 .. 100
  int16_t nx, ny, nz;  // vertex normal, length about 254
};
static_assert(sizeof(TexturedVertex) == 22);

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
#pragma pack(pop)

using TexturedObject = PolygonObject<TexturedVertex, TexturedFace>;

// 1, or 0 as soon as one array cannot be had or would exceed 65535 bytes (those
// obtained stay with the record for TexturedObjectDestroy). The arrays start
// zeroed. "Error interno" for a record that still holds arrays.
int TexturedObjectCreate(TexturedObject& object, int16_t vertexCount, int16_t faceCount,
                         int16_t indexCapacity);
void TexturedObjectDestroy(TexturedObject& object);
// Creates the object and copies the mesh's vertices (x mirrored), faces and
// entries; 0 when it cannot be created. A face of other than 4 or 5 entries, or
// one naming an entry or vertex that does not exist, ends the program with
// "Error interno".
int TexturedObjectFromMesh(TexturedObject& object, const Mesh& mesh);

}  // namespace demo
