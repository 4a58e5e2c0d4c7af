// Per-vertex normals of a TexturedObject, for its light: the average direction of
// the faces around each vertex.
#pragma once

#include <cstdint>

#include "demo/texobj/textured_object.h"

namespace demo {

// A vertex may belong to 98 faces; FacesOfVertex ends the program at the 99th.
constexpr int kMaxFacesPerVertex = 98;
// What a caller's face list of FacesOfVertex must hold.
constexpr int kFaceListEntries = 100;

// The face's unit normal scaled by 256, from its first three corners, or its
// first, third and fourth when those three lie on one line; (0, 0, 0) when both
// are degenerate.
void FaceNormal(const TexturedObject& object, int face, int16_t* normal);
// The numbers of the faces whose corners include the vertex (a face once per
// corner that names it), in face order; "Error interno" when there are 99.
int FacesOfVertex(const TexturedObject& object, int16_t vertex, int16_t* list);
// nx, ny, nz of every vertex some face uses, length 254; a vertex no face uses
// keeps its normal. "No hay memoria suficiente" when the face normals' working
// array cannot be had.
void VertexNormals(TexturedObject& object);

}  // namespace demo
