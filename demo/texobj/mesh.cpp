#include "demo/texobj/mesh.h"

#include "demo/texobj/mesh_arrays.h"

namespace demo {

int MeshCreate(Mesh& mesh, int16_t vertexCount, int16_t faceCount, int16_t indexCapacity) {
  return CreateMeshArrays(mesh, vertexCount, faceCount, indexCapacity);
}

void MeshDestroy(Mesh& mesh) {
  DestroyMeshArrays(mesh);
}

int MeshSetVertex(Mesh& mesh, int16_t number, int32_t x, int32_t y, int32_t z) {
  if (number < 0 || number >= mesh.vertexCount) return 0;
  mesh.vertices[number] = {int16_t(x), int16_t(y), int16_t(z)};
  return 1;
}

int MeshAddQuad(Mesh& mesh, int16_t faceNumber, int16_t a, int16_t b, int16_t c, int16_t d,
                int colour, int attribute) {
  constexpr int kEntries = 5;
  if (faceNumber < 0 || faceNumber >= mesh.faceCount) return 0;
  if (mesh.indexUsed < 0 || mesh.indexUsed + kEntries > mesh.indexCapacity) return 0;
  const int16_t first = mesh.indexUsed;
  const int16_t entries[kEntries] = {a, b, c, d, a};
  for (int k = 0; k < kEntries; ++k) mesh.indices[first + k] = entries[k];
  mesh.faces[faceNumber] = {uint16_t(first), uint8_t(kEntries), uint8_t(colour),
                            uint8_t(attribute)};
  mesh.indexUsed = int16_t(first + kEntries);
  return 1;
}

}  // namespace demo
