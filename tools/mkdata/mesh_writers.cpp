/*
 * Serializes meshes from memory into the two layouts the demo loads: CRLF text holding several
 * objects, or 16-bit words for one smooth mesh. Both writers check face corners against the vertex
 * count before writing them, and pass every coordinate through one rounding and range check. Each
 * fills a local buffer, so a failed check throws and the caller gets no partial output.
 */
#include "tools/mkdata/mesh_writers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace mkdata {
namespace {

// Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3. The range applies after
// rounding: 32767.4 passes, 32767.5 throws.
int Coordinate(double value) {
  const long rounded = std::lround(value);
  if (rounded < -32768 || rounded > 32767)
    throw std::invalid_argument("mesh: coordinate beyond 16 bits");
  return static_cast<int>(rounded);
}

void CheckCorners(const std::vector<Triangle>& faces, size_t vertex_count) {
  for (const Triangle& face : faces) {
    for (int corner : face) {
      if (corner < 0 || static_cast<size_t>(corner) >= vertex_count) {
        throw std::invalid_argument("mesh: face corner outside the vertex list");
      }
    }
  }
}

// The reader splits the text at white space and takes any word that begins
// with one of its keywords as that keyword, wherever it stands.
void CheckName(const std::string& name) {
  bool plain = !name.empty() && name.size() <= kMaxAscNameLength;
  // The cast is needed because isalnum is undefined for negative values, which bytes above 7Fh
  // become where char is signed.
  for (char c : name) plain = plain && std::isalnum(static_cast<unsigned char>(c));
  if (!plain) throw std::invalid_argument("mesh: object name \"" + name + "\" is not a plain word");
}

void Append(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

Bytes WriteAscMeshes(const std::vector<FlatMesh>& meshes) {
  if (meshes.size() > static_cast<size_t>(kMaxAscMeshes)) {
    throw std::invalid_argument("mesh: more than 18 objects in one ASC file");
  }
  Bytes out;
  // Holds only numeric lines, which stay under 100 characters even with 20-digit indices; the name
  // is appended separately and never has to fit.
  char line[160];
  for (const FlatMesh& mesh : meshes) {
    CheckCorners(mesh.faces, mesh.vertices.size());
    CheckName(mesh.name);
    Append(out, "Named object: \"" + mesh.name + "\"\r\n");
    std::snprintf(line, sizeof line, "Tri-mesh, Vertices: %zu     Faces: %zu\r\n",
                  mesh.vertices.size(), mesh.faces.size());
    Append(out, line);
    Append(out, "Vertex list:\r\n");
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
      const Vec3& v = mesh.vertices[i];
      std::snprintf(line, sizeof line,
                    "Vertex %zu:  X: %d.000000     Y: %d.000000     Z: %d.000000\r\n", i,
                    Coordinate(v.x), Coordinate(v.y), Coordinate(v.z));
      Append(out, line);
    }
    std::snprintf(line, sizeof line, "Color %d\r\n", mesh.colour);
    Append(out, line);
    Append(out, "Face list:\r\n");
    // Corners index this object's own vertex list, so they restart at 0 with each object.
    for (size_t i = 0; i < mesh.faces.size(); ++i) {
      const Triangle& f = mesh.faces[i];
      std::snprintf(line, sizeof line, "Face %zu:    A:%d B:%d C:%d AB:1 BC:1 CA:1\r\n", i, f[0],
                    f[1], f[2]);
      Append(out, line);
    }
    Append(out, "Smoothing:  1\r\n\r\n");
  }
  return out;
}

Bytes WriteSmoothMesh(const SmoothMesh& mesh) {
  const size_t vertex_count = mesh.positions.size();
  // With the spare slot counted, 2976 vertices pass and 2977 throw.
  if (vertex_count + 1 > static_cast<size_t>(kMaxSmoothVertexSlots) ||
      mesh.normals.size() != vertex_count || mesh.colours.size() != mesh.faces.size() ||
      mesh.faces.size() > 32767) {
    throw std::invalid_argument("mesh: smooth mesh too large or inconsistent");
  }
  CheckCorners(mesh.faces, vertex_count);
  Bytes out;
  PutU16LE(out, static_cast<int>(vertex_count));
  PutU16LE(out, static_cast<int>(mesh.faces.size()));
  // A vertex takes six words and a face four, so the result is 4 + 12 * vertices + 8 * faces bytes
  // long.
  for (size_t i = 0; i < vertex_count; ++i) {
    const Vec3& p = mesh.positions[i];
    // Normalising again gives any nonzero input the same written length; a zero normal stays zero.
    // For example, (2, 0, 0) is written as -254, 0, 0.
    const Vec3 n = Normalised(mesh.normals[i]);
    PutU16LE(out, Coordinate(p.x));
    PutU16LE(out, Coordinate(p.y));
    PutU16LE(out, Coordinate(p.z));
    PutU16LE(out, Coordinate(-kNormalLength * n.x));
    PutU16LE(out, Coordinate(kNormalLength * n.y));
    PutU16LE(out, Coordinate(kNormalLength * n.z));
  }
  for (size_t j = 0; j < mesh.faces.size(); ++j) {
    PutU16LE(out, mesh.colours[j]);
    for (int corner : mesh.faces[j]) PutU16LE(out, corner);
  }
  return out;
}

}  // namespace mkdata
