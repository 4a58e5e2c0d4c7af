// The three arrays that both the Mesh and the TexturedObject hold (vertices,
// faces, one shared index array) and their counts, created and released alike.
#pragma once

#include <cstdint>

#include "demo/runtime/fatal_error.h"
#include "demo/texobj/far_array.h"

namespace demo {

// 1, or 0 as soon as one array cannot be had (those obtained stay with the
// record) or a count is negative; "Error interno" for a record that still holds
// arrays.
template <typename Record>
int CreateMeshArrays(Record& record, int16_t vertexCount, int16_t faceCount,
                     int16_t indexCapacity) {
  if (record.vertices.allocated() || record.faces.allocated() || record.indices.allocated())
    FatalError(kInternalError);
  if (vertexCount < 0 || faceCount < 0 || indexCapacity < 0) return 0;
  if (!FarArrayAlloc(record.vertices, uint32_t(vertexCount)) ||
      !FarArrayAlloc(record.faces, uint32_t(faceCount)) ||
      !FarArrayAlloc(record.indices, uint32_t(indexCapacity)))
    return 0;
  record.vertexCount = vertexCount;
  record.faceCount = faceCount;
  record.indexCapacity = indexCapacity;
  record.indexUsed = 0;
  return 1;
}

template <typename Record>
void DestroyMeshArrays(Record& record) {
  FarArrayFree(record.vertices);
  FarArrayFree(record.faces);
  FarArrayFree(record.indices);
}

}  // namespace demo
