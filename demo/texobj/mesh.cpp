/*
 * Builds a quad mesh in three DOS memory blocks: vertices, faces and one index list shared by the
 * faces. MeshCreate comes first, as it sets the limits that MeshSetVertex and MeshAddQuad check
 * against. Each quad appends its corners to the index list, and its face record notes where they
 * start.
 */
#include "demo/texobj/mesh.h"

#include "demo/poly/object_arrays.h"

namespace demo {

MeshVertex* MeshVertices(const Mesh& mesh) {
  return HostArray<MeshVertex>(mesh.vertices);
}
MeshFace* MeshFaces(const Mesh& mesh) {
  return HostArray<MeshFace>(mesh.faces);
}
int16_t* MeshIndices(const Mesh& mesh) {
  return HostArray<int16_t>(mesh.indices);
}

int MeshCreate(Mesh& mesh, int16_t vertexCount, int16_t faceCount, int16_t indexCapacity) {
  // All three segments must be 0 on entry, since a block overwritten here could no longer be
  // freed.
  if (mesh.vertices.seg != 0 || mesh.faces.seg != 0 || mesh.indices.seg != 0)
    FatalError(kInternalError);
  if (!AllocZeroedArray(mesh.vertices, vertexCount, sizeof(MeshVertex)) ||
      !AllocZeroedArray(mesh.faces, faceCount, sizeof(MeshFace)) ||
      !AllocZeroedArray(mesh.indices, indexCapacity, sizeof(int16_t)))
    return 0;
  mesh.vertexCount = vertexCount;
  mesh.faceCount = faceCount;
  mesh.indexCapacity = indexCapacity;
  mesh.indexUsed = 0;
  return 1;
}

void MeshDestroy(Mesh& mesh) {
  DestroyObjectArrays(mesh);
}

int MeshSetVertex(Mesh& mesh, int16_t number, int32_t x, int32_t y, int32_t z) {
  if (number < 0 || number >= mesh.vertexCount) return 0;
  // Coordinates are cut to 16 bits: 40000 would be stored as -25536.
  MeshVertices(mesh)[number] = {int16_t(x), int16_t(y), int16_t(z)};
  return 1;
}

int MeshAddQuad(Mesh& mesh, int16_t faceNumber, int16_t a, int16_t b, int16_t c, int16_t d,
                int colour, int attribute) {
  constexpr int kEntries = 5;
  if (faceNumber < 0 || faceNumber >= mesh.faceCount) return 0;
  // With capacity 10, indexUsed 5 still fits and 6 does not. The sum is made in int, so it cannot
  // overflow int16_t.
  if (mesh.indexUsed < 0 || mesh.indexUsed + kEntries > mesh.indexCapacity) return 0;
  const int16_t first = mesh.indexUsed;
  // The first corner is repeated so that each edge is a pair of neighbouring entries, the closing
  // one included.
  const int16_t entries[kEntries] = {a, b, c, d, a};
  int16_t* indices = MeshIndices(mesh);
  for (int k = 0; k < kEntries; ++k) indices[first + k] = entries[k];
  MeshFaces(mesh)[faceNumber] = {uint16_t(first), uint8_t(kEntries), uint8_t(colour),
                                 uint8_t(attribute)};
  // Moves on at every success, so setting the same face again takes five further entries.
  mesh.indexUsed = int16_t(first + kEntries);
  return 1;
}

}  // namespace demo
