// The torus, built into a Mesh by sweeping a circle of profile points around the
// y axis.
#pragma once

#include <cstdint>

#include "demo/texobj/mesh.h"

namespace demo {

struct ProfilePoint {
  int32_t u;  // height along the axis, plus 150
  int32_t v;  // distance from the axis
};

// count points on the circle of the given radius around (offsetU, offsetV), at
// the angles (512 i) div count.
void TorusProfile(int16_t offsetV, int16_t offsetU, int16_t radius, ProfilePoint* profile,
                  int16_t count);
// Creates the mesh: rings copies of the profile turned about the y axis, and one
// quad per profile point and ring, each with the given colour and attribute.
// "No hay memoria suficiente" when the mesh cannot be had, "Error interno" when
// it cannot be filled.
void TorusBuild(Mesh& mesh, const ProfilePoint* profile, int16_t count, int16_t rings,
                int attribute, int colour);

}  // namespace demo
