#include <array>
#include <vector>

#include "demo/gfx/screen.h"
#include "demo/poly/depth_list.h"
#include "demo/poly/flat_object.h"
#include "demo/poly/object_transform.h"
#include "demo/poly/shade_count.h"
#include "tests/demo/demo_probe.h"
#include "tests/demo/poly_test_support.h"

namespace demo_test {
namespace {

using demo::FlatObject;

struct Model {
  std::vector<std::array<int32_t, 3>> vertices;  // as in the file: x not yet mirrored
  std::vector<std::array<int16_t, 4>> faces;     // corners (slot numbers), base colour
};

void Build(FlatObject& object, const Model& model) {
  int16_t faces = int16_t(model.faces.size());
  ASSERT_EQ(
      demo::FlatObjectCreate(object, int16_t(model.vertices.size() + 1), faces, int16_t(4 * faces)),
      1);
  demo::FlatObjectSetVertex(object, 0, 0, 0, 0);
  for (size_t i = 0; i < model.vertices.size(); ++i) {
    auto [x, y, z] = model.vertices[i];
    demo::FlatObjectSetVertex(object, int16_t(i + 1), x, y, z);
  }
  for (int16_t f = 0; f < faces; ++f) {
    auto [a, b, c, colour] = model.faces[size_t(f)];
    demo::FlatObjectAddTriangle(object, f, a, b, c, uint16_t(colour));
  }
  demo::FlatObjectPrepare(object);
}

// A 20 x 20 square in the model's x-z plane, facing the viewer at angles 0 (y
// runs towards the viewer), as two triangles with base colours 16 and 33.
Model Square(int32_t liftCorner = 0) {
  return {{{10, 0, -10}, {-10, 0, -10}, {-10, 0, 10}, {10, liftCorner, 10}},
          {{1, 2, 3, 16}, {1, 3, 4, 33}}};
}

TEST(PolyFlatObject, RecordsAreBuiltAsTheReadersFillThem) {
  DemoProbe probe;
  probe.Run([&] {
    FlatObject object;
    ASSERT_EQ(demo::FlatObjectCreate(object, 4, 2, 8), 1);
    EXPECT_EQ(object.indexUsed, 0);
    for (int f = 0; f < 2; ++f) {
      EXPECT_EQ(demo::ObjectFaces(object)[f].colourOwner, demo::kOwnColour);
      EXPECT_EQ(demo::ObjectFaces(object)[f].count, 0);
    }
    struct SetCase {
      int16_t n;
      int32_t x, y, z;
      int result;
    };
    const SetCase sets[] = {{0, 0, 0, 0, 1},
                            {3, -1, 2, 0, 1},
                            {1, 70000, -3, 32768, 1},
                            {4, 5, 5, 5, 0},
                            {-1, 5, 5, 5, 0}};
    for (const SetCase& s : sets) {
      SCOPED_TRACE(s.n);
      EXPECT_EQ(demo::FlatObjectSetVertex(object, s.n, s.x, s.y, s.z), s.result);
    }
    const demo::FlatVertex* v = demo::ObjectVertices(object);
    EXPECT_EQ(v[3].x, 1);  // mirrored
    EXPECT_EQ(v[3].y, 2);
    EXPECT_EQ(v[1].x, int16_t(-70000));  // low 16 bits of -x
    EXPECT_EQ(v[1].z, -32768);

    EXPECT_EQ(demo::FlatObjectAddTriangle(object, 1, 3, 1, 2, 0x1F5), 1);
    EXPECT_EQ(demo::FlatObjectAddTriangle(object, 0, 2, 3, 1, 7), 1);
    const int16_t* indices = demo::ObjectIndices(object);
    EXPECT_EQ(std::vector<int16_t>(indices, indices + 8),
              (std::vector<int16_t>{3, 1, 2, 3, 2, 3, 1, 2}));
    EXPECT_EQ(object.indexUsed, 8);
    const demo::FlatFace& face = demo::ObjectFaces(object)[1];
    EXPECT_EQ(face.first, 0);
    EXPECT_EQ(face.count, 4);
    EXPECT_EQ(face.baseColour, 0xF5);
    demo::FlatObjectDestroy(object);
    EXPECT_EQ(object.vertices.seg, 0);
  });
}

// A face that would lie outside the object's arrays is refused before the
// renderer could read or write past them.
TEST(PolyFlatObject, TrianglesOutsideTheArraysAreAnInternalError) {
  struct Case {
    const char* name;
    int16_t f, a, b, c;
    int faceSlots;
  };
  const Case cases[] = {
      {"face number past the count", 2, 1, 2, 3, 2}, {"negative face number", -1, 1, 2, 3, 2},
      {"corner past the vertices", 0, 1, 2, 4, 2},   {"negative corner", 0, -1, 2, 3, 2},
      {"index array full", 1, 1, 2, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoProbe probe;
    int code = probe.RunUntilExit([&] {
      FlatObject object;
      demo::FlatObjectCreate(object, 4, 2, int16_t(4 * c.faceSlots));
      if (c.faceSlots == 1) demo::FlatObjectAddTriangle(object, 0, 1, 2, 3, 0);
      demo::FlatObjectAddTriangle(object, c.f, c.a, c.b, c.c, 0);
    });
    EXPECT_EQ(code, 255);
    EXPECT_EQ(probe.console, "Error interno\r\n");
  }
}

// Normals are e2 x e1 scaled to 256 and truncated toward zero; faces with
// equal normals share the colour of the lowest-numbered one.
TEST(PolyFlatObject, PrepareFindsNormalsAndColourOwners) {
  DemoProbe probe;
  probe.Run([&] {
    // Stored coordinates are the mirror of these in x.
    Model model{{{0, 0, 0},
                 {-10, 0, 0},
                 {0, 10, 0},
                 {-3, 0, 0},
                 {0, 0, 4},
                 {0, 0, 1},
                 {-1, -1, 0},
                 {-20, 0, 0}},
                {{1, 2, 3, 5},     // (0, 0, -256)
                 {1, 4, 5, 6},     // (0, 256, 0)
                 {1, 6, 7, 7},     // (-181, -181, 0): truncated toward zero
                 {1, 2, 8, 8},     // collinear: no normal
                 {1, 3, 2, 9},     // (0, 0, 256)
                 {4, 8, 5, 10}}};  // (0, 256, 0) again
    FlatObject object;
    Build(object, model);
    struct Expect {
      int16_t nx, ny, nz, owner;
    };
    const Expect expects[] = {{0, 0, -256, -1}, {0, 256, 0, -1}, {-181, -181, 0, -1},
                              {0, 0, 0, -1},    {0, 0, 256, -1}, {0, 256, 0, 1}};
    for (int f = 0; f < 6; ++f) {
      SCOPED_TRACE(f);
      const demo::FlatFace& face = demo::ObjectFaces(object)[f];
      EXPECT_EQ(face.nx, expects[f].nx);
      EXPECT_EQ(face.ny, expects[f].ny);
      EXPECT_EQ(face.nz, expects[f].nz);
      EXPECT_EQ(face.colourOwner, expects[f].owner);
    }
    demo::FlatObjectDestroy(object);
  });
}

// At angles 0: x' = 64x, y' = 64z, z' = -64y; column = centre + x' 500 div
// (z' + distance), row = centre - y' 400 div (z' + distance).
TEST(PolyFlatObject, ProjectionAtAnglesZero) {
  struct Case {
    const char* name;
    int16_t x, y, z;  // stored (mirrored) coordinates
    int32_t distance;
    int32_t depth;
    int16_t row, column;
  };
  const Case cases[] = {
      {"origin", 0, 0, 0, 6400, 0, 100, 160},
      {"x to the right", 10, 0, 0, 6400, 0, 100, 210},
      {"z upwards", 0, 0, 10, 6400, 0, 60, 160},
      {"y towards the viewer", 10, 10, 0, 6400, -640, 100, 215},
      {"y away", 10, -100, 0, 6400, 6400, 100, 185},
      {"truncated toward zero", 1, 0, -1, 7000, 0, 103, 164},
      {"truncated toward zero, negative", -1, 0, 1, 7000, 0, 97, 156},
      {"at the viewer's plane", 10, 100, 10, 6400, -6400, 100, 160},
      {"behind the viewer", 10, 200, 10, 6400, -12800, 140, 110},
      {"kept to 16 bits", 100, 0, 0, 1, 0, 100, int16_t(160 + 3200000)},
  };
  DemoProbe probe;
  probe.Run([&] {
    LoadTestTrigTables();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      demo::ObjectPose pose = demo::MakeObjectPose(160, 100, 0, 0, c.distance);
      demo::ObjectRotation rotation = demo::MakeObjectRotation(pose);
      demo::ProjectedVertex v = demo::ProjectVertex(rotation, pose, c.x, c.y, c.z);
      EXPECT_EQ(v.depth, c.depth);
      EXPECT_EQ(v.row, c.row);
      EXPECT_EQ(v.column, c.column);
    }
  });
}

// The box's last column and row are exclusive: a vertex on column 319 or row
// 199 already counts as needing clipping.
TEST(PolyFlatObject, ProjectionBoxDecidesClipping) {
  struct Case {
    int16_t row, column;
    bool clipping;
  };
  const Case cases[] = {{100, 160, false}, {100, 318, false}, {100, 319, true}, {198, 0, false},
                        {199, 0, true},    {-1, 160, true},   {100, -1, true},  {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << ", " << c.column);
    demo::ProjectionBox box;
    box.Widen(100, 160);
    box.Widen(c.row, c.column);
    EXPECT_EQ(box.NeedsClipping(), c.clipping);
  }
}

TEST(PolyFlatObject, FacesOnScreenAndTowardsTheViewer) {
  using demo::FaceCorner;
  struct Case {
    const char* name;
    FaceCorner p[3];
    bool onScreen, towards;
  };
  const Case cases[] = {
      {"front", {{140, 110}, {140, 210}, {60, 210}}, true, true},
      {"back", {{60, 210}, {140, 210}, {140, 110}}, true, false},
      {"edge-on", {{140, 160}, {100, 160}, {60, 160}}, true, false},
      {"wholly left", {{140, -10}, {140, -200}, {60, -20000}}, false, false},
      {"wholly above", {{-1, 10}, {-140, 200}, {-60, 20}}, false, true},
      {"one column and another row", {{-5, 10}, {140, -200}, {-60, -20}}, true, true},
      {"turned away", {{0, 0}, {0, 300}, {300, 300}}, true, false},
      {"-40000 wraps to 25536", {{0, -200}, {0, 0}, {200, 0}}, true, true},
      {"differences past 16 bits", {{0, 30000}, {-30000, -30000}, {30000, 0}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FaceCorner face[4] = {c.p[0], c.p[1], c.p[2], c.p[0]};
    EXPECT_EQ(demo::FaceOnScreen(face), c.onScreen);
    EXPECT_EQ(demo::FaceTowardsViewer(c.p[0], c.p[1], c.p[2]), c.towards);
  }
}

// The square's two triangles have one normal, so both show the lit colour of
// face 0 (16 + 16) although face 1's base colour is 33; lifting one corner
// gives face 1 a normal, and so a colour, of its own.
TEST(PolyFlatObject, FacesWithOneNormalShareTheLowestFacesColour) {
  struct Case {
    const char* name;
    int32_t lift;
    int lower, upper;  // colour inside face 0 and inside face 1
  };
  const Case cases[] = {{"one normal", 0, 32, 32}, {"corner lifted", 8, 32, 33 + 13}};
  DemoProbe probe;
  probe.Run([&] {
    FrameFixture frame;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      frame.surface.Clear(0);
      FlatObject object;
      Build(object, Square(c.lift));
      demo::SetObjectPose(object, 160, 100, 0, 0, 6400);
      demo::RenderFlatObject(object);
      EXPECT_EQ(frame.surface.At(120, 190), c.lower);
      EXPECT_EQ(frame.surface.At(80, 130), c.upper);
      if (c.lift == 0) {
        EXPECT_EQ(frame.surface.Row(100), (GuardedSurface::RowPaint{110, 210, 101}));
      }
      EXPECT_EQ(object.needsClipping, 0);
      demo::FlatObjectDestroy(object);
    }
  });
}

// The light sits at the viewer: base + ShadeCount facing it, base when turned
// away or edge-on; owners are lit whether or not they are seen.
TEST(PolyFlatObject, LightFromTheViewer) {
  struct Case {
    const char* name;
    int16_t nx, ny, nz;
    int16_t angle1, angle2;
    int colour;
  };
  const Case cases[] = {
      {"towards the viewer", 0, 256, 0, 0, 0, 16 + 16},
      {"away", 0, -256, 0, 0, 0, 16},
      {"edge-on", 256, 0, 0, 0, 0, 16},
      {"half way", 0, 181, 181, 0, 0, 16 + 11},
      {"turned by the second angle", 0, 0, 256, 0, 128, 16 + 16},
      {"turned by the first angle", -256, 0, 0, 128, 0, 16 + 16},
  };
  DemoProbe probe;
  probe.Run([&] {
    FrameFixture frame;
    FlatObject object;
    Build(object, Square());
    demo::FlatFace& face = demo::ObjectFaces(object)[0];
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      face.nx = c.nx;
      face.ny = c.ny;
      face.nz = c.nz;
      // Far off to the left: nothing is drawn, the owner is still lit.
      demo::SetObjectPose(object, -2000, 100, c.angle1, c.angle2, 6400);
      demo::RenderFlatObject(object);
      EXPECT_EQ(face.colour, c.colour);
    }
    EXPECT_EQ(frame.surface.PaintedPixels(), 0);
    demo::FlatObjectDestroy(object);
  });
}

// A vertex on column 319 makes the object need clipping, but a face whose
// corners all lie on the screen still takes the fast fill, which draws its
// one-pixel top row (the clipped fill would skip it).
TEST(PolyFlatObject, TheFastFillServesEveryFaceWhollyOnTheScreen) {
  DemoProbe probe;
  probe.Run([&] {
    FrameFixture frame;
    FlatObject object;
    // Corners (60, 319), (100, 269), (100, 319) at centre column 319.
    Build(object, {{{0, 0, 10}, {10, 0, 0}, {0, 0, 0}}, {{1, 2, 3, 16}}});
    demo::SetObjectPose(object, 319, 100, 0, 0, 6400);
    demo::RenderFlatObject(object);
    EXPECT_EQ(object.needsClipping, 1);
    EXPECT_EQ(object.endColumn, 320);
    EXPECT_EQ(frame.surface.Row(60), (GuardedSurface::RowPaint{319, 319, 1}));
    EXPECT_EQ(frame.surface.Row(100), (GuardedSurface::RowPaint{269, 319, 51}));
    demo::FlatObjectDestroy(object);
  });
}

TEST(PolyFlatObject, BackAndEdgeOnFacesAreNotDrawn) {
  struct Case {
    const char* name;
    Model model;
  };
  const Case cases[] = {
      {"turned away", {{{10, 0, -10}, {-10, 0, -10}, {-10, 0, 10}}, {{1, 3, 2, 16}}}},
      {"edge-on", {{{0, 0, -10}, {0, 10, 0}, {0, 0, 10}}, {{1, 2, 3, 16}}}},
  };
  DemoProbe probe;
  probe.Run([&] {
    FrameFixture frame;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      FlatObject object;
      Build(object, c.model);
      demo::SetObjectPose(object, 160, 100, 0, 0, 6400);
      demo::RenderFlatObject(object);
      EXPECT_EQ(frame.surface.PaintedPixels(), 0);
      demo::FlatObjectDestroy(object);
    }
  });
}

// More visible faces than the DepthList holds: the square shows two.
TEST(PolyFlatObject, MoreVisibleFacesThanTheDepthListHoldsIsAnInternalError) {
  for (uint16_t capacity : {uint16_t(2), uint16_t(1)}) {
    SCOPED_TRACE(capacity);
    DemoProbe probe;
    int code = probe.RunUntilExit([&] {
      FrameFixture frame(capacity);
      FlatObject object;
      Build(object, Square());
      demo::SetObjectPose(object, 160, 100, 0, 0, 6400);
      demo::RenderFlatObject(object);
      demo::FlatObjectDestroy(object);
    });
    EXPECT_EQ(code, capacity == 2 ? 0 : 255);
    EXPECT_EQ(probe.console, capacity == 2 ? "" : "Error interno\r\n");
  }
}

// The flying meshes' track: from distance 8960 through the viewer down to
// -238506 within 30 ticks while spinning and sliding sideways, and poses off
// every side of the screen. Whatever the arithmetic gives, nothing lands
// outside the frame.
TEST(PolyFlatObject, FlyingPosesThroughAndBehindTheViewerStayInTheFrame) {
  DemoProbe probe;
  probe.Run([&] {
    FrameFixture frame(1000);
    TestSphere sphere(12, 24, 22);
    FlatObject object;
    Model model;
    for (size_t i = 1; i < sphere.vertices.size(); ++i) {
      model.vertices.push_back({sphere.vertices[i].x, sphere.vertices[i].y, sphere.vertices[i].z});
    }
    for (auto [a, b, c] : sphere.faces) model.faces.push_back({a, b, c, 16});
    Build(object, model);
    std::vector<demo::ObjectPose> poses;
    for (int32_t startColumn : {160, 320}) {
      int32_t dColumn = startColumn == 160 ? 180 : -350;
      for (int32_t i = 0; i < 30; ++i) {
        poses.push_back(demo::MakeObjectPose(startColumn + dColumn * i / 30, 100, 200 * i / 30,
                                             256 + 200 * i / 30, 8960 - 256000 * i / 30));
      }
    }
    EXPECT_EQ(poses[1].distance, 427);
    EXPECT_EQ(poses[29].distance, -238506);
    EXPECT_EQ(poses[29].centreColumn, 334);
    EXPECT_EQ(poses[59].centreColumn, -18);
    for (int32_t distance : {1, 50, 200, 3200, 6400}) {
      for (auto [column, row] : std::initializer_list<std::pair<int32_t, int32_t>>{
               {-400, 100}, {720, 100}, {160, -300}, {160, 500}, {0, 0}, {319, 199}}) {
        poses.push_back(demo::MakeObjectPose(column, row, 37, 411, distance));
      }
    }
    int drawnFrames = 0;
    for (const demo::ObjectPose& pose : poses) {
      SCOPED_TRACE(testing::Message() << "column " << pose.centreColumn << " row " << pose.centreRow
                                      << " distance " << pose.distance);
      frame.surface.Clear(0);
      object.pose = pose;
      demo::RenderFlatObject(object);
      ASSERT_TRUE(frame.surface.GuardsIntact());
      drawnFrames += frame.surface.PaintedPixels() > 0;
    }
    EXPECT_GT(drawnFrames, 0);
    // At the start of the track the whole sphere is in view.
    frame.surface.Clear(0);
    object.pose = poses[0];
    demo::RenderFlatObject(object);
    EXPECT_EQ(object.needsClipping, 0);
    EXPECT_GT(frame.surface.PaintedPixels(), 100);
    demo::FlatObjectDestroy(object);
  });
}

}  // namespace
}  // namespace demo_test
