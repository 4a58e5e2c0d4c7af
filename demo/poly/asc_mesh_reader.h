// ASC text meshes, the ASCII export of a 3D modeller: per object a "Tri-mesh,"
// line with the vertex and face counts, a vertex list and a face list, among
// lines the reader does not need. The text is taken as whitespace-separated
// words; a word that begins with a keyword is that keyword wherever it stands.
#pragma once

#include <cstdint>

#include "demo/poly/flat_object.h"

namespace demo {

constexpr int kMaxAscMeshes = 18;

// Reads every mesh of the file into the unallocated object, vertex v of the file
// into slot v + 1 (slot 0 is a spare at the origin), faces in colour until a
// "Color" word gives another. Returns only with the object complete; a missing
// file ends the program with "Fichero no encontrado", counts that cannot be
// held with "No hay memoria suficiente", and a damaged file (more than 18
// meshes, numbers outside the object, vertex or face lines before the first
// mesh, a line or a face list cut short) with "Error interno".
void ReadAscMesh(FlatObject& object, const char* name, uint16_t colour);

}  // namespace demo
