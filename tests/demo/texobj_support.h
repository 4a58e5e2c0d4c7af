// What the textured engine's tests share: the trig tables as t18.dat holds them.
#pragma once

#include <cmath>
#include <numbers>

#include "demo/gfx/trig_tables.h"
#include "demo/texobj/torus_builder.h"

namespace demo_test {

// round(256 sin) and round(256 cos) over 512 steps, straight into the tables.
inline void FillTrigTables() {
  for (int i = 0; i < demo::kTrigSteps; ++i) {
    const double angle = 2 * std::numbers::pi * i / demo::kTrigSteps;
    demo::SineTable[i] = int16_t(std::lround(256 * std::sin(angle)));
    demo::CosineTable[i] = int16_t(std::lround(256 * std::cos(angle)));
  }
}

// The scene's torus: trig tables filled, 12 profile points, 20 rings.
inline void BuildSceneTorus(demo::Mesh& mesh, int16_t rings = 20) {
  FillTrigTables();
  demo::ProfilePoint profile[12];
  demo::TorusProfile(150, 0, 80, profile, 12);
  demo::TorusBuild(mesh, profile, 12, rings, 0, 0);
}

}  // namespace demo_test
