#include "demo/poly/smooth_mesh_reader.h"

#include "demo/runtime/fatal_error.h"
#include "doslib/file_stream.h"

namespace demo {

namespace {

// The object holds four 16-bit indices per face in one array of at most 65535
// bytes.
constexpr int32_t kMostFaces = 8191;

// One little-endian 16-bit value; a file that ends inside it is damaged.
int16_t ReadValue(dos::FileStream* file) {
  uint8_t bytes[2];
  if (dos::ReadBytes(file, bytes, 2) != 2) FatalError(kInternalError);
  return int16_t(bytes[0] | bytes[1] << 8);
}

}  // namespace

void ReadSmoothMesh(SmoothObject& object, const char* name) {
  dos::FileStream* file = dos::OpenFile(name, dos::FileMode::kReadBinary);
  if (!file) FatalError(kFileNotFound);
  const int16_t vertices = ReadValue(file);
  const int16_t faces = ReadValue(file);
  if (vertices < 0 || faces < 0) FatalError(kInternalError);
  if (vertices == INT16_MAX || faces > kMostFaces) FatalError(kNoMemory);
  if (!SmoothObjectCreate(object, int16_t(vertices + 1), faces, int16_t(4 * faces))) {
    FatalError(kNoMemory);
  }
  if (!SmoothObjectSetVertex(object, 0, 0, 0, 0)) FatalError(kInternalError);
  for (int16_t i = 0; i < vertices; ++i) {
    const int16_t x = ReadValue(file), y = ReadValue(file), z = ReadValue(file);
    const int16_t nx = ReadValue(file), ny = ReadValue(file), nz = ReadValue(file);
    if (!SmoothObjectSetVertex(object, int16_t(i + 1), x, y, z)) FatalError(kInternalError);
    SmoothVertex& slot = ObjectVertices(object)[i + 1];
    slot.nx = nx;
    slot.ny = ny;
    slot.nz = nz;
  }
  for (int16_t j = 0; j < faces; ++j) {
    const int16_t colour = ReadValue(file);
    int16_t corners[3];
    for (int16_t& corner : corners) {
      corner = int16_t(ReadValue(file) + 1);
      // Slot 0 is the spare, never a corner.
      if (corner < 1 || corner > vertices) FatalError(kInternalError);
    }
    SmoothObjectAddTriangle(object, j, corners[0], corners[1], corners[2], uint16_t(colour));
  }
  dos::CloseFile(file);
}

}  // namespace demo
