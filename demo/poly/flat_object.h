// FlatObject: a triangle mesh rotated by two angles, projected with a fixed
// perspective, lit per face by a light at the viewer and painted farthest face
// first with the single-colour fills.
#pragma once

#include <cstdint>

#include "demo/poly/polygon_object.h"

namespace demo {

#pragma pack(push, 2)
struct FlatVertex {
  int16_t x, y, z;  // model coordinates, x stored mirrored
  int32_t depth;    // rotated depth of the last frame
  int16_t row, column;
};
static_assert(sizeof(FlatVertex) == 14);

struct FlatFace {
  int16_t first;       // position of the first corner in the index array
  int16_t nx, ny, nz;  // unit normal scaled by 256
  // The face whose lit colour this face is painted with; kOwnColour when it
  // lights itself (the lowest-numbered face of a group with equal normals).
  int16_t colourOwner;
  uint8_t colour;  // lit colour of the last frame
  uint8_t count;   // corner entries including the closing repeat; 0: never added
  uint8_t baseColour;
  uint8_t spare;
};
static_assert(sizeof(FlatFace) == 14);
#pragma pack(pop)

constexpr int16_t kOwnColour = -1;

using FlatObject = PolygonObject<FlatVertex, FlatFace>;

// 1, or 0 as soon as one array cannot be had (arrays obtained before are kept
// for FlatObjectDestroy). Every array starts zeroed: faces not yet added have
// no corners and light themselves. "Error interno" for a record that still
// holds arrays.
int FlatObjectCreate(FlatObject& object, int16_t vertexCount, int16_t faceCount,
                     int16_t indexCapacity);
void FlatObjectDestroy(FlatObject& object);
// Stores the low 16 bits of -x, y and z in slot n: 1, or 0 (nothing stored)
// for n outside 0 ... vertexCount - 1.
int FlatObjectSetVertex(FlatObject& object, int16_t n, int32_t x, int32_t y, int32_t z);
// Face f becomes the closed corner loop a, b, c, a from the next free indices,
// base colour the low 8 bits of colour. A face number, corner or index position
// outside the object's arrays ends the program with "Error interno". Returns 1
// like every operation of an object kind, though it has nothing to report.
int FlatObjectAddTriangle(FlatObject& object, int16_t f, int16_t a, int16_t b, int16_t c,
                          uint16_t colour);
// Face normals, and for every group of faces with equal normals its colour
// owner. Once, after the mesh is complete.
void FlatObjectPrepare(FlatObject& object);
// One frame into the DrawSurface at the object's pose: transforms the
// vertices, finds the screen box, lights the colour owners, enters the visible
// faces into the DepthList, sorts it and paints. More visible faces than the
// DepthList holds end the program with "Error interno".
void RenderFlatObject(FlatObject& object);

}  // namespace demo
