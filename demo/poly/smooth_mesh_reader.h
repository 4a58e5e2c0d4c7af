// SmoothMeshFile: a binary mesh with a normal per vertex. Little-endian signed
// 16-bit values: the vertex count V, the face count F, V records of x, y, z, nx,
// ny, nz, then F records of colour and three 0-based corners.
#pragma once

#include "demo/poly/smooth_object.h"

namespace demo {

// Reads the file into the unallocated object, vertex v into slot v + 1 (slot 0
// is a spare at the origin) with its normal as stored. Returns only with the
// object complete; a missing file ends the program with "Fichero no
// encontrado", counts the object cannot hold with "No hay memoria suficiente",
// and a damaged file (negative counts, records cut short, corners outside the
// vertex slots) with "Error interno".
void ReadSmoothMesh(SmoothObject& object, const char* name);

}  // namespace demo
