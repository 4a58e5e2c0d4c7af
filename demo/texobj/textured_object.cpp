#include "demo/texobj/textured_object.h"

#include "demo/runtime/fatal_error.h"
#include "demo/texobj/mesh_arrays.h"

namespace demo {

namespace {

// Everything the renderer and the normals read through the entries must exist:
// the four corners of a closed triangle or quad and the vertices they name.
bool FaceIsUsable(const Mesh& mesh, const MeshFace& face) {
  if (face.count < 4 || face.count > kMaxFaceEntries) return false;
  if (face.first + face.count > mesh.indexUsed) return false;
  for (int k = 0; k < face.count; ++k) {
    const int16_t vertex = mesh.indices[face.first + k];
    if (vertex < 1 || vertex >= mesh.vertexCount) return false;
  }
  return true;
}

}  // namespace

int TexturedObjectCreate(TexturedObject& object, int16_t vertexCount, int16_t faceCount,
                         int16_t indexCapacity) {
  if (vertexCount > kMaxTexturedVertices || faceCount > kMaxTexturedFaces) return 0;
  if (!CreateMeshArrays(object, vertexCount, faceCount, indexCapacity)) return 0;
  object.minColumn = object.minRow = object.endColumn = object.endRow = 0;
  return 1;
}

void TexturedObjectDestroy(TexturedObject& object) {
  DestroyMeshArrays(object);
}

int TexturedObjectFromMesh(TexturedObject& object, const Mesh& mesh) {
  if (!TexturedObjectCreate(object, mesh.vertexCount, mesh.faceCount, mesh.indexCapacity)) return 0;
  for (int v = 0; v < mesh.vertexCount; ++v) {
    const MeshVertex& from = mesh.vertices[v];
    TexturedVertex& to = object.vertices[v];
    to.x = int16_t(-from.x);
    to.y = from.y;
    to.z = from.z;
  }
  for (int f = 0; f < mesh.faceCount; ++f) {
    const MeshFace& from = mesh.faces[f];
    if (!FaceIsUsable(mesh, from)) FatalError(kInternalError);
    object.faces[f].first = int16_t(from.first);
    object.faces[f].count = from.count;
  }
  for (int k = 0; k < mesh.indexUsed; ++k) object.indices[k] = mesh.indices[k];
  object.indexUsed = mesh.indexUsed;
  return 1;
}

void SetObjectPose(TexturedObject& object, int32_t centreColumn, int32_t centreRow, int32_t angle1,
                   int32_t angle2, int32_t distance) {
  object.centreColumn = int16_t(centreColumn);
  object.centreRow = int16_t(centreRow);
  object.angle1 = int16_t(angle1);
  object.angle2 = int16_t(angle2);
  object.distance = distance;
}

}  // namespace demo
