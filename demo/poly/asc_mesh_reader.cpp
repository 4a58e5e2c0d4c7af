#include "demo/poly/asc_mesh_reader.h"

#include <cstring>

#include "demo/poly/mesh_numbers.h"
#include "demo/runtime/fatal_error.h"
#include "doslib/file_stream.h"

namespace demo {

namespace {

constexpr int kWordLength = 255;
// The coordinates of a vertex line and the corners of a face line.
constexpr int kValueLength = 25;
// The object's counts are 16-bit, and it holds four indices per face.
constexpr int32_t kMostSlots = 32767;
constexpr int32_t kMostFaces = 32767 / 4;

using Word = char[kWordLength + 1];
using Value = char[kValueLength + 1];

bool BeginsWith(const char* word, const char* keyword) {
  return std::strncmp(word, keyword, std::strlen(keyword)) == 0;
}

dos::FileStream* OpenAsc(const char* name) {
  dos::FileStream* file = dos::OpenFile(name, dos::FileMode::kReadText);
  if (!file) FatalError(kFileNotFound);
  return file;
}

// The words of a line the reader has begun: the file may not end among them.
void ReadItem(dos::FileStream* file, char* word, int maxLength) {
  if (!dos::ReadWord(file, word, maxLength)) FatalError(kInternalError);
}

struct MeshCounts {
  int32_t vertices;
  int32_t faces;
};

// A "Tri-mesh," line goes on with a label, the vertex count, a label and the
// face count; the labels are not looked at.
MeshCounts ReadMeshCounts(dos::FileStream* file) {
  Word word;
  ReadItem(file, word, kWordLength);
  ReadItem(file, word, kWordLength);
  const int32_t vertices = DecimalInteger(word);
  ReadItem(file, word, kWordLength);
  ReadItem(file, word, kWordLength);
  const int32_t faces = DecimalInteger(word);
  if (vertices < 0 || faces < 0) FatalError(kInternalError);
  return {vertices, faces};
}

// Where each mesh's vertex and face numbers start in the object.
struct MeshBases {
  int meshes = 0;
  int16_t vertexBase[kMaxAscMeshes] = {};
  int16_t faceBase[kMaxAscMeshes] = {};
  int32_t vertices = 0;
  int32_t faces = 0;
};

MeshBases CountMeshes(const char* name) {
  dos::FileStream* file = OpenAsc(name);
  MeshBases bases;
  Word word;
  while (dos::ReadWord(file, word, kWordLength)) {
    if (!BeginsWith(word, "Tri-mesh,")) continue;
    if (bases.meshes == kMaxAscMeshes) FatalError(kInternalError);
    const MeshCounts counts = ReadMeshCounts(file);
    // The spare slot and four indices per face must fit the object's counts.
    if (counts.vertices > kMostSlots - 1 - bases.vertices ||
        counts.faces > kMostFaces - bases.faces) {
      FatalError(kNoMemory);
    }
    bases.vertexBase[bases.meshes] = int16_t(bases.vertices);
    bases.faceBase[bases.meshes] = int16_t(bases.faces);
    ++bases.meshes;
    bases.vertices += counts.vertices;
    bases.faces += counts.faces;
  }
  dos::CloseFile(file);
  return bases;
}

// The number word of a vertex or face line carries one trailing character (a
// colon); numbers are 16-bit.
int16_t LineNumber(char* word) {
  const size_t length = std::strlen(word);
  if (length > 0) word[length - 1] = 0;
  return int16_t(DecimalInteger(word));
}

// A corner token is a two-character label glued to the vertex number.
int16_t CornerNumber(const char* token) {
  return int16_t(DecimalInteger(std::strlen(token) >= 2 ? token + 2 : ""));
}

class AscFiller {
 public:
  AscFiller(FlatObject& object, const MeshBases& bases, uint16_t colour)
      : object_(object), bases_(bases), colour_(colour) {}

  void Fill(dos::FileStream* file) {
    Word word;
    while (dos::ReadWord(file, word, kWordLength)) {
      if (BeginsWith(word, "Tri-mesh,")) {
        ReadMeshCounts(file);
        if (mesh_ == bases_.meshes) FatalError(kInternalError);
        ++mesh_;
      } else if (BeginsWith(word, "Color")) {
        if (!dos::ReadWord(file, word, kWordLength)) break;
        colour_ = uint16_t(DecimalInteger(word));
      } else if (BeginsWith(word, "Vertex")) {
        ReadVertexLine(file);
      } else if (BeginsWith(word, "Face")) {
        ReadFaceLine(file);
      }
    }
    // A face list cut short leaves faces that the renderer would draw from
    // nothing.
    if (facesAdded_ != bases_.faces) FatalError(kInternalError);
  }

 private:
  // The word after "Vertex" or "Face": one that begins with "list:" heads the
  // list and is all; otherwise it is the line's number, and the line belongs to
  // the mesh whose "Tri-mesh," line came last.
  bool BeginLine(dos::FileStream* file, char* number) const {
    ReadItem(file, number, kWordLength);
    if (BeginsWith(number, "list:")) return false;
    if (mesh_ == 0) FatalError(kInternalError);
    return true;
  }

  void ReadVertexLine(dos::FileStream* file) {
    Word number;
    if (!BeginLine(file, number)) return;
    Word xLabel, yLabel, zLabel;
    Value x, y, z;
    ReadItem(file, xLabel, kWordLength);
    ReadItem(file, x, kValueLength);
    ReadItem(file, yLabel, kWordLength);
    ReadItem(file, y, kValueLength);
    ReadItem(file, zLabel, kWordLength);
    ReadItem(file, z, kValueLength);
    const int16_t n = int16_t(LineNumber(number) + bases_.vertexBase[mesh_ - 1]);
    if (!FlatObjectSetVertex(object_, int16_t(n + 1), TruncatedCoordinate(x),
                             TruncatedCoordinate(y), TruncatedCoordinate(z))) {
      FatalError(kInternalError);
    }
    // The label of z is taken for the next word once more, by the face test
    // only: in a file as exported it is "Z:" and nothing happens.
    if (BeginsWith(zLabel, "Face")) ReadFaceLine(file);
  }

  void ReadFaceLine(dos::FileStream* file) {
    Word number;
    if (!BeginLine(file, number)) return;
    Value a, b, c;
    Word flag;
    ReadItem(file, a, kValueLength);
    ReadItem(file, b, kValueLength);
    ReadItem(file, c, kValueLength);
    for (int i = 0; i < 3; ++i) ReadItem(file, flag, kWordLength);
    const int16_t vertexBase = bases_.vertexBase[mesh_ - 1];
    const int16_t face = int16_t(LineNumber(number) + bases_.faceBase[mesh_ - 1]);
    const int16_t corners[3] = {int16_t(CornerNumber(a) + vertexBase + 1),
                                int16_t(CornerNumber(b) + vertexBase + 1),
                                int16_t(CornerNumber(c) + vertexBase + 1)};
    // Faces outside the object, a face given twice, and corners outside the
    // vertex slots (slot 0 is the spare, never a corner) are refused.
    if (face < 0 || face >= object_.faceCount || ObjectFaces(object_)[face].count != 0) {
      FatalError(kInternalError);
    }
    for (int16_t corner : corners) {
      if (corner < 1 || corner >= object_.vertexCount) FatalError(kInternalError);
    }
    FlatObjectAddTriangle(object_, face, corners[0], corners[1], corners[2], colour_);
    ++facesAdded_;
  }

  FlatObject& object_;
  const MeshBases& bases_;
  uint16_t colour_;
  int mesh_ = 0;  // meshes begun so far; 0: none yet
  int32_t facesAdded_ = 0;
};

}  // namespace

void ReadAscMesh(FlatObject& object, const char* name, uint16_t colour) {
  const MeshBases bases = CountMeshes(name);
  if (!FlatObjectCreate(object, int16_t(bases.vertices + 1), int16_t(bases.faces),
                        int16_t(4 * bases.faces))) {
    FatalError(kNoMemory);
  }
  if (!FlatObjectSetVertex(object, 0, 0, 0, 0)) FatalError(kInternalError);
  dos::FileStream* file = OpenAsc(name);
  AscFiller(object, bases, colour).Fill(file);
  dos::CloseFile(file);
}

}  // namespace demo
