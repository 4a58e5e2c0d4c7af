// What the textured engine's tests share: the trig tables as t18.dat holds them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "demo/gfx/trig_tables.h"
#include "demo/texobj/textured_object.h"
#include "demo/texobj/torus_builder.h"
#include "tests/demo/poly_test_support.h"

namespace demo_test {

using Xyz = std::array<int16_t, 3>;

// An object of the given vertices (numbered from 1, coordinates as the object
// stores them) and faces, each a list of entries with its closing repeat.
inline void Build(demo::TexturedObject& object, const std::vector<Xyz>& vertices,
                  const std::vector<std::vector<int16_t>>& faces) {
  int entries = 0;
  for (const auto& f : faces) entries += int(f.size());
  ASSERT_EQ(demo::TexturedObjectCreate(object, int16_t(vertices.size() + 1), int16_t(faces.size()),
                                       int16_t(entries)),
            1);
  demo::TexturedVertex* v = demo::ObjectVertices(object);
  for (size_t n = 0; n < vertices.size(); ++n) {
    v[n + 1].x = vertices[n][0];
    v[n + 1].y = vertices[n][1];
    v[n + 1].z = vertices[n][2];
  }
  demo::TexturedFace* f = demo::ObjectFaces(object);
  int16_t* indices = demo::ObjectIndices(object);
  for (size_t n = 0; n < faces.size(); ++n) {
    f[n].first = object.indexUsed;
    f[n].count = int16_t(faces[n].size());
    for (int16_t e : faces[n]) indices[object.indexUsed++] = e;
  }
}

// The scene's torus: trig tables filled, 12 profile points, 20 rings.
inline void BuildSceneTorus(demo::Mesh& mesh, int16_t rings = 20) {
  LoadTestTrigTables();
  demo::ProfilePoint profile[12];
  demo::TorusProfile(150, 0, 80, profile, 12);
  demo::TorusBuild(mesh, profile, 12, rings, 0, 0);
}

}  // namespace demo_test
