// Mesh: a polygon mesh built in code, vertices numbered from 1 (slot 0 stays
// empty) and faces as closed corner loops that repeat their first corner, all
// taking their vertex numbers from one shared index array in the order the faces
// were added. Its three arrays are blocks in DOS memory of at most 65535 bytes.
#pragma once

#include <cstdint>

#include "doslib/program.h"

namespace demo {

using dos::FarPtr;

struct MeshVertex {
  int16_t x, y, z;  // model units
};

struct MeshFace {
  uint16_t first;  // position of the face's first entry in indices
  uint8_t count;   // entries, the closing repeat included
  uint8_t colour;
  uint8_t attribute;
};

struct Mesh {
  FarPtr vertices{};        // MeshVertex[vertexCount]
  FarPtr faces{};           // MeshFace[faceCount]
  FarPtr indices{};         // int16_t[indexCapacity]
  int16_t vertexCount = 0;  // slots, slot 0 included
  int16_t faceCount = 0;
  int16_t indexCapacity = 0;
  int16_t indexUsed = 0;
};

MeshVertex* MeshVertices(const Mesh& mesh);
MeshFace* MeshFaces(const Mesh& mesh);
int16_t* MeshIndices(const Mesh& mesh);

// 1, or 0 as soon as one array cannot be had (those obtained before stay with
// the record for MeshDestroy) or a count is negative. The arrays start zeroed.
// "Error interno" for a record that still holds arrays.
int MeshCreate(Mesh& mesh, int16_t vertexCount, int16_t faceCount, int16_t indexCapacity);
void MeshDestroy(Mesh& mesh);
// Stores the low 16 bits of each coordinate; 0 and nothing stored for a number
// outside the vertex slots.
int MeshSetVertex(Mesh& mesh, int16_t number, int32_t x, int32_t y, int32_t z);
// The quad a, b, c, d as the entries a, b, c, d, a after those in use, colour
// and attribute their low 8 bits. 0 and nothing written when the face slot or
// the five entries do not exist.
int MeshAddQuad(Mesh& mesh, int16_t faceNumber, int16_t a, int16_t b, int16_t c, int16_t d,
                int colour, int attribute);

}  // namespace demo
