// SmoothObject: a triangle mesh with a normal per vertex, transformed like a
// FlatObject but lit per vertex on both sides and painted with the shaded
// (Gouraud) fills. Its three arrays are at most 65535 bytes each.
#pragma once

#include <cstdint>

#include "demo/poly/polygon_object.h"

namespace demo {

#pragma pack(push, 2)
struct SmoothVertex {
  int16_t x, y, z;  // model coordinates, x stored mirrored
  int32_t depth;    // rotated depth of the last frame
  int16_t row, column;
  int16_t nx, ny, nz;  // vertex normal as read, length 256 one unit
  uint8_t shade;       // light level of the last frame
  uint8_t spare;
};
static_assert(sizeof(SmoothVertex) == 22);

struct SmoothFace {
  int16_t first;  // position of the first corner in the index array
  int16_t count;  // corner entries including the closing repeat; 0: never added
  uint8_t colour;
  uint8_t spare;
};
static_assert(sizeof(SmoothFace) == 6);
#pragma pack(pop)

using SmoothObject = PolygonObject<SmoothVertex, SmoothFace>;

// As FlatObjectCreate; also 0 when an array would exceed 65535 bytes.
int SmoothObjectCreate(SmoothObject& object, int16_t vertexCount, int16_t faceCount,
                       int16_t indexCapacity);
void SmoothObjectDestroy(SmoothObject& object);
// As FlatObjectSetVertex. The reader writes the normal into the slot itself
// (ObjectVertices), unmirrored.
int SmoothObjectSetVertex(SmoothObject& object, int16_t n, int32_t x, int32_t y, int32_t z);
// As FlatObjectAddTriangle, colour the low 8 bits of colour.
int SmoothObjectAddTriangle(SmoothObject& object, int16_t f, int16_t a, int16_t b, int16_t c,
                            uint16_t colour);
// One frame into the DrawSurface. Faces whose average depth plus distance is
// below 200 are left out. More entered faces than the DepthList holds end the
// program with "Error interno".
void RenderSmoothObject(SmoothObject& object);

}  // namespace demo
