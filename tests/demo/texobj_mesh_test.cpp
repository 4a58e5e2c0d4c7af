/*
 * Exercises the mesh arrays and the torus builder that fills them, comparing stored vertices,
 * faces and entries with hand-worked values. Each body runs inside a DemoProbe: Run for code that
 * should finish, RunUntilExit for code that should end the program, after which the exit code and
 * console text are checked. A mesh gets its capacities once from MeshCreate or TorusBuild and is
 * given back with MeshDestroy. The torus tests load the trig tables first, because their expected
 * values are read from them.
 */
#include <array>
#include <vector>

#include "demo/texobj/mesh.h"
#include "demo/texobj/torus_builder.h"
#include "doslib/far_memory.h"
#include "tests/demo/demo_probe.h"
#include "tests/demo/texobj_support.h"

namespace demo_test {
namespace {

TEST(DemoMesh, SetVertexKeepsTheLow16BitsAndRefusesSlotsPastTheEnd) {
  DemoProbe probe;
  probe.Run([&] {
    demo::Mesh mesh;
    ASSERT_EQ(demo::MeshCreate(mesh, 4, 1, 5), 1);
    struct Case {
      int16_t number;
      int32_t x, y, z;
      int result;
      demo::MeshVertex stored;  // what slot `number` holds afterwards (if it exists)
    };
    // Keeping the low 16 bits and reading them as signed: 65636 is 0x10064 and leaves 0x0064 =
    // 100, 32768 becomes -32768, and -32769 ends in 0x7FFF = 32767.
    const Case cases[] = {
        {3, 65536 + 100, -1, 0x12345678, 1, {100, -1, 0x5678}},
        {1, 32768, -32769, 7, 1, {-32768, 32767, 7}},
        {4, 1, 2, 3, 0, {}},  // number = vertexCount
        {-1, 1, 2, 3, 0, {}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.number);
      EXPECT_EQ(demo::MeshSetVertex(mesh, c.number, c.x, c.y, c.z), c.result);
      // A refused number has no slot, so reading it back would index outside the array.
      if (c.result == 0) continue;
      const demo::MeshVertex& v = demo::MeshVertices(mesh)[c.number];
      using Xyz = std::array<int16_t, 3>;
      // The outer parentheses keep the macro from splitting its arguments at the commas inside the
      // braces.
      EXPECT_EQ((Xyz{v.x, v.y, v.z}), (Xyz{c.stored.x, c.stored.y, c.stored.z}));
    }
    // The refusals stored nothing: slots 0 and 2 are as created, 1 and 3 as set.
    EXPECT_EQ(demo::MeshVertices(mesh)[0].x, 0);
    EXPECT_EQ(demo::MeshVertices(mesh)[2].z, 0);
    EXPECT_EQ(demo::MeshVertices(mesh)[3].x, 100);
    demo::MeshDestroy(mesh);
  });
}

TEST(DemoMesh, QuadsTakeTheirEntriesInTurnAndRefuseWhatDoesNotFit) {
  DemoProbe probe;
  probe.Run([&] {
    uint32_t freeBefore = dos::FarMaxAvail();
    demo::Mesh mesh;
    ASSERT_EQ(demo::MeshCreate(mesh, 9, 2, 10), 1);
    // Face 1 is added before face 0 to show that entries go out in order of the calls, not of the
    // face numbers: face 1 gets entries 0 to 4, face 0 gets 5 to 9.
    EXPECT_EQ(demo::MeshAddQuad(mesh, 1, 1, 2, 3, 4, 0x1FE, 7), 1);
    EXPECT_EQ(demo::MeshAddQuad(mesh, 0, 5, 6, 7, 8, 3, 0x102), 1);
    EXPECT_EQ(std::vector<int16_t>(demo::MeshIndices(mesh), demo::MeshIndices(mesh) + 10),
              (std::vector<int16_t>{1, 2, 3, 4, 1, 5, 6, 7, 8, 5}));
    EXPECT_EQ(demo::MeshFaces(mesh)[1].first, 0);
    EXPECT_EQ(demo::MeshFaces(mesh)[0].first, 5);
    EXPECT_EQ(demo::MeshFaces(mesh)[0].count, 5);
    EXPECT_EQ(demo::MeshFaces(mesh)[1].colour, 0xFE);  // low bytes
    EXPECT_EQ(demo::MeshFaces(mesh)[0].attribute, 2);
    EXPECT_EQ(mesh.indexUsed, 10);
    // No room for five more entries, and no face 2: nothing is written.
    EXPECT_EQ(demo::MeshAddQuad(mesh, 0, 1, 1, 1, 1, 0, 0), 0);
    EXPECT_EQ(demo::MeshAddQuad(mesh, 2, 1, 1, 1, 1, 0, 0), 0);
    EXPECT_EQ(mesh.indexUsed, 10);
    EXPECT_EQ(demo::MeshFaces(mesh)[0].first, 5);
    demo::MeshDestroy(mesh);
    EXPECT_EQ(dos::FarMaxAvail(), freeBefore);
  });
}

TEST(DemoMesh, CreatingIntoAMeshThatHoldsArraysIsAnInternalError) {
  DemoProbe probe;
  int code = probe.RunUntilExit([&] {
    demo::Mesh mesh;
    demo::MeshCreate(mesh, 2, 2, 2);
    demo::MeshCreate(mesh, 2, 2, 2);
  });
  EXPECT_EQ(code, 255);
  EXPECT_NE(probe.console.find("Error interno\r\n"), std::string::npos);
}

TEST(DemoTorus, ProfileAnglesAndPoints) {
  DemoProbe probe;
  probe.Run([&] {
    LoadTestTrigTables();
    demo::ProfilePoint profile[12];
    demo::TorusProfile(150, 0, 80, profile, 12);
    // Point i lies at i * 512 / 12, truncated, with 512 steps to a turn: i = 11 gives 469.33, so
    // 469.
    const int angles[12] = {0, 42, 85, 128, 170, 213, 256, 298, 341, 384, 426, 469};
    for (int i = 0; i < 12; ++i) {
      SCOPED_TRACE(i);
      const int t = angles[i];
      EXPECT_EQ(profile[i].u, int16_t(80 * demo::CosineTable[t]) / 256 + 150);
      EXPECT_EQ(profile[i].v, 150 + int16_t(80 * demo::SineTable[t]) / 256);
    }
    // 469, not 470: the two differ in the table, so the point tells them apart.
    ASSERT_NE(demo::SineTable[469], demo::SineTable[470]);
    EXPECT_EQ(profile[0].u, 230);
    EXPECT_EQ(profile[3].v, 230);
    EXPECT_EQ(profile[6].u, 70);
  });
}

TEST(DemoTorus, CountsFacesAndVertices) {
  DemoProbe probe;
  probe.Run([&] {
    LoadTestTrigTables();
    demo::ProfilePoint profile[12];
    demo::TorusProfile(150, 0, 80, profile, 12);
    demo::Mesh mesh;
    demo::TorusBuild(mesh, profile, 12, 20, 3, 9);  // attribute 3, colour 9
    // 12 points on 20 rings make 240 vertices, plus slot 0, which the faces do not use; 240 quads
    // of 5 entries each fill the 1200.
    EXPECT_EQ(mesh.vertexCount, 241);
    EXPECT_EQ(mesh.faceCount, 240);
    EXPECT_EQ(mesh.indexCapacity, 1200);
    EXPECT_EQ(mesh.indexUsed, 1200);
    struct Face {
      int number;
      std::vector<int16_t> entries;
    };
    // Both directions close on themselves: face 11 joins point 12 back to point 1, and face 239
    // joins the last ring (229 to 240) to the first (1 to 12).
    const Face faces[] = {
        {0, {1, 2, 14, 13, 1}}, {11, {12, 1, 13, 24, 12}}, {239, {240, 229, 1, 12, 240}}};
    for (const Face& f : faces) {
      const demo::MeshFace& face = demo::MeshFaces(mesh)[f.number];
      const int16_t* at = demo::MeshIndices(mesh) + face.first;
      EXPECT_EQ(std::vector<int16_t>(at, at + face.count), f.entries) << "face " << f.number;
      EXPECT_EQ(face.colour, 9);
      EXPECT_EQ(face.attribute, 3);
    }
    // Ring 5 lies at angle 128 (a quarter turn): its first point, profile angle
    // 0, is on top of the tube (y = 80) at 150 from the axis; vertex 61.
    const demo::MeshVertex& v = demo::MeshVertices(mesh)[61];
    EXPECT_EQ(v.x, 150);
    EXPECT_EQ(v.y, 80);
    EXPECT_EQ(v.z, 0);
    // Point 3 of ring 19 (angle 486): the tube's outer rim, 230 from the axis.
    const demo::MeshVertex& w = demo::MeshVertices(mesh)[1 + 19 * 12 + 3];
    EXPECT_EQ(w.y, 0);
    // Ring 19 lies at 19 * 512 / 20 = 486.4, truncated to 486.
    EXPECT_EQ(w.x, 230 * demo::SineTable[486] / 256);
    EXPECT_EQ(w.z, 230 * demo::CosineTable[486] / 256);
    demo::MeshDestroy(mesh);
  });
}

TEST(DemoTorus, AMeshTooLargeForItsCountsIsOutOfMemory) {
  DemoProbe probe;
  int code = probe.RunUntilExit([&] {
    demo::Mesh mesh;
    // 600 rings of 12 quads need 36000 entries, more than a signed 16-bit count can hold (32767),
    // while the 7201 vertices would still fit.
    BuildSceneTorus(mesh, 600);  // 36000 entries
  });
  EXPECT_EQ(code, 255);
  EXPECT_NE(probe.console.find("No hay memoria suficiente\r\n"), std::string::npos);
}

}  // namespace
}  // namespace demo_test
