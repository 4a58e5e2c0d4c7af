// The two mesh formats the demo reads: ASC text (several "Tri-mesh," objects
// per file, "Color" words for the ramp bases) and the binary smooth mesh.
#pragma once

#include <vector>

#include "tools/mkdata/bytes.h"
#include "tools/mkdata/mesh.h"

namespace mkdata {

constexpr int kMaxAscMeshes = 18;
constexpr size_t kMaxAscNameLength = 64;
constexpr int kMaxSmoothVertexSlots = 2977;  // vertices + the reader's spare slot 0

// Coordinates are written as whole numbers, since the reader truncates them.
// Throws std::invalid_argument for more than 18 objects, names that are not
// one word of letters and digits, corners outside their object, or
// coordinates beyond 16 bits.
Bytes WriteAscMeshes(const std::vector<FlatMesh>& meshes);

// The length of the written normals. The demo lights a vertex from its normal
// with three products floored and a trig table whose entries run a little past
// unit length, so a normal of exactly 256 reaches one shade past the top of its
// ramp at some poses; this length keeps the brightest shade at ShadeCount.
constexpr double kNormalLength = 254;

// Normals are written with length kNormalLength and x negated, so that they
// match the mirrored positions the reader stores. Throws std::invalid_argument for too
// many vertices, corners outside the mesh, or coordinates beyond 16 bits.
Bytes WriteSmoothMesh(const SmoothMesh& mesh);

}  // namespace mkdata
