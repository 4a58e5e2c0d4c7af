/*
 * Turns a Mesh into an object the renderer can draw: it allocates arrays of the mesh's sizes,
 * copies the vertices, checks and copies each face, then copies the shared entries. Texels,
 * textures and normals are not set here; AttachTexture and VertexNormals supply them afterwards.
 */
#include "demo/texobj/textured_object.h"

#include "demo/poly/object_arrays.h"

namespace demo {

namespace {

// Everything the renderer and the normals read through the entries must exist:
// the four corners of a closed triangle or quad and the vertices they name.
bool FaceIsUsable(const Mesh& mesh, const MeshFace& face) {
  if (face.count < 4 || face.count > kMaxFaceEntries) return false;
  // The sum is formed as int and cannot wrap. Passing this test also keeps first within int16_t
  // for the cast made when the face is copied.
  if (face.first + face.count > mesh.indexUsed) return false;
  const int16_t* indices = MeshIndices(mesh);
  for (int k = 0; k < face.count; ++k) {
    const int16_t vertex = indices[face.first + k];
    if (vertex < 1 || vertex >= mesh.vertexCount) return false;
  }
  return true;
}

}  // namespace

int TexturedObjectCreate(TexturedObject& object, int16_t vertexCount, int16_t faceCount,
                         int16_t indexCapacity) {
  return CreateObjectArrays(object, vertexCount, faceCount, indexCapacity);
}

void TexturedObjectDestroy(TexturedObject& object) {
  DestroyObjectArrays(object);
}

int TexturedObjectFromMesh(TexturedObject& object, const Mesh& mesh) {
  if (!TexturedObjectCreate(object, mesh.vertexCount, mesh.faceCount, mesh.indexCapacity)) return 0;
  const MeshVertex* meshVertices = MeshVertices(mesh);
  TexturedVertex* vertices = ObjectVertices(object);
  for (int v = 0; v < mesh.vertexCount; ++v) {
    // Negating x reverses the sense of each corner loop, so that FaceNormal's B x A points out of
    // the torus instead of into it.
    vertices[v].x = int16_t(-meshVertices[v].x);
    vertices[v].y = meshVertices[v].y;
    vertices[v].z = meshVertices[v].z;
  }
  const MeshFace* meshFaces = MeshFaces(mesh);
  TexturedFace* faces = ObjectFaces(object);
  for (int f = 0; f < mesh.faceCount; ++f) {
    if (!FaceIsUsable(mesh, meshFaces[f])) FatalError(kInternalError);
    faces[f].first = int16_t(meshFaces[f].first);
    faces[f].count = meshFaces[f].count;
  }
  const int16_t* meshIndices = MeshIndices(mesh);
  int16_t* indices = ObjectIndices(object);
  // Entries keep their positions, so each face's first stays valid unchanged.
  for (int k = 0; k < mesh.indexUsed; ++k) indices[k] = meshIndices[k];
  object.indexUsed = mesh.indexUsed;
  return 1;
}

}  // namespace demo
