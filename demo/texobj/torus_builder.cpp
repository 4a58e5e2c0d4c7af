/*
 * Builds the torus in two steps: TorusProfile samples a circle into height and distance pairs, and
 * TorusBuild turns these about the y axis into rings of vertices, then joins neighbouring rings
 * with quads. Both steps share the lift added to u.
 */
#include "demo/texobj/torus_builder.h"

#include "demo/gfx/trig_tables.h"
#include "demo/runtime/fatal_error.h"

namespace demo {

namespace {

// The profile's u carries this offset, which the sweep takes off again.
constexpr int32_t kProfileLift = 150;

}  // namespace

void TorusProfile(int16_t offsetV, int16_t offsetU, int16_t radius, ProfilePoint* profile,
                  int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    // Whole table steps, truncated: 12 points give 0, 42, 85 and so on up to 469.
    const int t = uint16_t(int16_t(512 * i) / count) % kTrigSteps;
    const int16_t across = int16_t(radius * CosineTable[t]);
    const int16_t out = int16_t(radius * SineTable[t]);
    profile[i].u = offsetU + across / 256 + kProfileLift;
    profile[i].v = offsetV + out / 256;
  }
}

void TorusBuild(Mesh& mesh, const ProfilePoint* profile, int16_t count, int16_t rings,
                int attribute, int colour) {
  // One vertex and one quad per point and ring: 20 rings of 12 give 240 quads, 241 vertex slots
  // with the empty slot 0, and 1200 entries.
  const int32_t n = int32_t(rings) * count;
  // Beyond what the 16-bit counts hold the mesh cannot be had.
  if (n < 0 || 5 * n > INT16_MAX || !MeshCreate(mesh, int16_t(n + 1), int16_t(n), int16_t(5 * n)))
    FatalError(kNoMemory);
  for (int16_t j = 0; j < rings; ++j) {
    const int a = 512 * j / rings;
    for (int16_t i = 0; i < count; ++i) {
      const int32_t x = profile[i].v * SineTable[a] / 256;
      const int32_t y = profile[i].u - kProfileLift;
      const int32_t z = profile[i].v * CosineTable[a] / 256;
      if (!MeshSetVertex(mesh, int16_t(1 + j * count + i), x, y, z)) FatalError(kInternalError);
    }
  }
  int16_t face = 0;
  for (int16_t j = 0; j < rings; ++j) {
    // The remainder joins the last ring to ring 0, as next does for the last profile point, so the
    // surface closes without duplicate vertices.
    const int nextRing = (j + 1) % rings;
    for (int16_t i = 0; i < count; ++i) {
      const int next = (i + 1) % count;
      // Must number vertices exactly as the MeshSetVertex loop above stored them.
      const auto vertex = [count](int ring, int point) {
        return int16_t(ring * count + point + 1);
      };
      if (!MeshAddQuad(mesh, face, vertex(j, i), vertex(j, next), vertex(nextRing, next),
                       vertex(nextRing, i), colour, attribute))
        FatalError(kInternalError);
      ++face;
    }
  }
}

}  // namespace demo
