/*
 * Checks the lighting normals from the bottom up: one face's normal, the average over the faces
 * around a vertex, then a whole torus converted from a mesh. Small objects come from Build, which
 * numbers vertices from 1 and copies each face's entries with the closing repeat. VertexNormals
 * needs the vertices and faces in place and writes its results into the vertex records, where the
 * tests read them. The remaining tests pin the limits: faces per vertex, array sizes, and vertex
 * numbers a face may use.
 */
#include <array>
#include <cmath>
#include <vector>

#include "demo/texobj/textured_object.h"
#include "demo/texobj/torus_builder.h"
#include "demo/texobj/vertex_normals.h"
#include "doslib/far_memory.h"
#include "tests/demo/demo_probe.h"
#include "tests/demo/texobj_support.h"

namespace demo_test {
namespace {

TEST(DemoNormals, FaceNormalsFromTheFirstCornersOrTheSecondAttempt) {
  struct Case {
    const char* what;
    std::vector<Xyz> corners;  // vertices 1 .. n; the face is 1 .. n, 1
    Xyz normal;
  };
  // The expected normals have length 256 and follow (third - first) x (second - first): for the
  // square, (10, 10, 0) x (10, 0, 0) = (0, 0, -100), hence -256 in z. In the truncation case each
  // part is 256 / sqrt(2) = 181.02 in size; rounding down would turn the negative one into -182.
  const Case cases[] = {
      {"square in the xy plane", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {0, 0, -256}},
      {"first three on one line: first, third and fourth",
       {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {0, 0, 10}},
       {0, 256, 0}},
      {"truncated towards zero", {{0, 0, 0}, {0, 0, 10}, {10, 10, 0}, {0, 0, 0}}, {181, -181, 0}},
      {"a triangle on one line: both attempts degenerate",
       {{0, 0, 0}, {5, 5, 5}, {9, 9, 9}},
       {0, 0, 0}},
      {"16-bit differences wrap: 60000 is -5536, turning the normal round",
       {{-30000, 0, 0}, {30000, 0, 0}, {-30000, 0, 7}, {0, 0, 0}},
       {0, -256, 0}},
  };
  DemoProbe probe;
  probe.Run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      std::vector<int16_t> face;
      for (size_t k = 0; k < c.corners.size(); ++k) face.push_back(int16_t(k + 1));
      // With the closing repeat a triangle's fourth entry is vertex 1 again, so the second attempt
      // on the one-line triangle has a zero edge and fails too.
      face.push_back(1);
      demo::TexturedObject object;
      Build(object, c.corners, {face});
      Xyz normal{};
      demo::FaceNormal(object, 0, normal.data());
      EXPECT_EQ(normal, c.normal);
      demo::TexturedObjectDestroy(object);
    }
  });
}

TEST(DemoNormals, VertexNormalsAverageTheirFacesAndSkipUnusedVertices) {
  DemoProbe probe;
  probe.Run([&] {
    // Two faces on vertices 1 .. 4: the same square both ways round, so their
    // normals cancel; vertex 5 belongs to the square turned up (normal (0, 256, 0))
    // with 1 and 2; vertex 6 to no face.
    demo::TexturedObject object;
    Build(object, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 10}, {1, 1, 1}},
          {{1, 2, 3, 4, 1}, {1, 4, 3, 2, 1}, {1, 3, 5, 1}});
    // A marker: any write to this vertex's normal would replace the 77.
    demo::ObjectVertices(object)[6].nx = 77;
    uint32_t freeBefore = dos::FarMaxAvail();
    demo::VertexNormals(object);
    EXPECT_EQ(dos::FarMaxAvail(), freeBefore);  // the working array is gone again
    auto normal = [&](int v) {
      const demo::TexturedVertex& vertex = demo::ObjectVertices(object)[v];
      return Xyz{vertex.nx, vertex.ny, vertex.nz};
    };
    // Normals (0, 0, -256) and (0, 0, 256) add up to zero, which has no direction; the result has
    // to stay zero rather than be divided by a zero length.
    EXPECT_EQ(normal(2), (Xyz{0, 0, 0}));  // the two squares cancel
    // Vertex 5 has only the third face: its unit normal at scale 254.
    int16_t third[3];
    demo::FaceNormal(object, 2, third);
    const double length =
        std::sqrt(third[0] * third[0] + third[1] * third[1] + third[2] * third[2]);
    // Here third is (-181, 181, 0) with length 255.97, and 181 * 254 / 255.97 = 179.6 is truncated
    // to 179.
    EXPECT_EQ(normal(5), (Xyz{int16_t(third[0] * 254 / length), int16_t(third[1] * 254 / length),
                              int16_t(third[2] * 254 / length)}));
    EXPECT_EQ(normal(6), (Xyz{77, 0, 0}));  // untouched
    demo::TexturedObjectDestroy(object);
  });
}

TEST(DemoNormals, EveryTorusVertexHasFourFacesAndAnOutwardNormalOfLength254) {
  DemoProbe probe;
  probe.Run([&] {
    demo::Mesh mesh;
    BuildSceneTorus(mesh);
    demo::TexturedObject object;
    ASSERT_EQ(demo::TexturedObjectFromMesh(object, mesh), 1);
    EXPECT_EQ(demo::ObjectVertices(object)[5].x, -demo::MeshVertices(mesh)[5].x);  // mirrored
    EXPECT_EQ(demo::ObjectVertices(object)[5].z, demo::MeshVertices(mesh)[5].z);
    EXPECT_EQ(object.indexUsed, 1200);
    EXPECT_EQ(demo::ObjectFaces(object)[239].first, 1195);
    EXPECT_EQ(demo::ObjectFaces(object)[239].count, 5);
    // The object is used after the mesh is gone, so it must not depend on the mesh's arrays.
    demo::MeshDestroy(mesh);
    demo::VertexNormals(object);
    int16_t list[demo::kFaceListEntries];
    for (int16_t v = 1; v < object.vertexCount; ++v) {
      SCOPED_TRACE(v);
      // The quads form a grid closed in both directions, so each point is shared by two quads on
      // either side of its ring.
      ASSERT_EQ(demo::FacesOfVertex(object, v, list), 4);
      const demo::TexturedVertex& p = demo::ObjectVertices(object)[v];
      for (int16_t c : {p.nx, p.ny, p.nz}) EXPECT_LE(std::abs(c), 254);
      const double length = std::hypot(p.nx, p.ny, p.nz);
      // Truncation takes less than 1 from each component, so less than 1.74 from the length of
      // 254; 251 leaves a little room beyond that.
      EXPECT_GT(length, 251);
      EXPECT_LE(length, 254);
      // Outward: away from the centre line of the tube at this vertex's ring.
      const double r = std::hypot(p.x, p.z);
      // The tube's centre line is a circle of radius 150 at height 0; scaling (x, z) to that
      // radius gives its nearest point, and a positive dot product means the normal points away
      // from it.
      const double cx = p.x * 150 / r, cz = p.z * 150 / r;
      EXPECT_GT((p.x - cx) * p.nx + p.y * p.ny + (p.z - cz) * p.nz, 0);
    }
    demo::TexturedObjectDestroy(object);
  });
}

// n triangles that all use vertex 1.
void FanAroundVertexOne(demo::TexturedObject& object, int n) {
  // The same triangle is listed n times, so the count of faces on vertex 1 is n, with only three
  // vertices needed.
  std::vector<std::vector<int16_t>> faces(size_t(n), {1, 2, 3, 1});
  Build(object, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, faces);
}

TEST(DemoNormals, NinetyEightFacesOnAVertexAreAccepted) {
  DemoProbe probe;
  probe.Run([&] {
    demo::TexturedObject object;
    FanAroundVertexOne(object, 98);
    int16_t list[demo::kFaceListEntries];
    EXPECT_EQ(demo::FacesOfVertex(object, 1, list), 98);
    EXPECT_EQ(list[97], 97);
    demo::VertexNormals(object);
    // All 98 normals equal (0, 0, -256), so their average has the same direction, scaled to 254.
    EXPECT_EQ(demo::ObjectVertices(object)[1].nz, -254);
    demo::TexturedObjectDestroy(object);
  });
}

TEST(DemoNormals, TheNinetyNinthFaceOfAVertexIsAnInternalError) {
  DemoProbe probe;
  int code = probe.RunUntilExit([&] {
    demo::TexturedObject object;
    FanAroundVertexOne(object, 99);
    demo::VertexNormals(object);
  });
  EXPECT_EQ(code, 255);
  EXPECT_NE(probe.console.find("Error interno\r\n"), std::string::npos);
}

TEST(DemoTexturedObject, LimitsAndMalformedMeshes) {
  DemoProbe probe;
  probe.Run([&] {
    uint32_t freeBefore = dos::FarMaxAvail();
    // Each array stays within 65535 bytes: 2978 vertex records of 22 bytes, and
    // 2047 face records of 32 (the texture reference is a host pointer).
    struct Case {
      int16_t vertices, faces;
      int result;
    };
    // 2978 * 22 = 65516 bytes fits and 2979 * 22 = 65538 does not; likewise 2047 * 32 = 65504
    // against 2048 * 32 = 65536.
    for (const Case& c : {Case{2979, 1, 0}, Case{1, 2048, 0}, Case{2978, 2047, 1}}) {
      SCOPED_TRACE(std::to_string(c.vertices) + " vertices, " + std::to_string(c.faces) + " faces");
      demo::TexturedObject object;
      EXPECT_EQ(demo::TexturedObjectCreate(object, c.vertices, c.faces, 100), c.result);
      // Runs after a refused creation as well, and must leave the free memory as it was in both
      // cases.
      demo::TexturedObjectDestroy(object);
      EXPECT_EQ(dos::FarMaxAvail(), freeBefore);
    }
  });
  // A face naming vertex 0 cannot be drawn or lit.
  int code = probe.RunUntilExit([&] {
    demo::Mesh mesh;
    demo::MeshCreate(mesh, 3, 1, 5);
    demo::MeshAddQuad(mesh, 0, 1, 2, 0, 2, 0, 0);
    demo::TexturedObject object;
    demo::TexturedObjectFromMesh(object, mesh);
  });
  EXPECT_EQ(code, 255);
  EXPECT_NE(probe.console.find("Error interno\r\n"), std::string::npos);
}

}  // namespace
}  // namespace demo_test
