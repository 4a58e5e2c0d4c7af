#include <algorithm>
#include <vector>

#include "demo/poly/depth_list.h"
#include "demo/poly/shade_count.h"
#include "demo/poly/smooth_object.h"
#include "tests/demo/demo_probe.h"
#include "tests/demo/poly_test_support.h"

namespace demo_test {
namespace {

using demo::SmoothObject;

struct SmoothModel {
  std::vector<TestSphere::Vertex> vertices;   // as in the file, without the spare slot
  std::vector<std::array<int16_t, 4>> faces;  // slot numbers, colour
};

void Build(SmoothObject& object, const SmoothModel& model) {
  int16_t faces = int16_t(model.faces.size());
  ASSERT_EQ(demo::SmoothObjectCreate(object, int16_t(model.vertices.size() + 1), faces,
                                     int16_t(4 * faces)),
            1);
  demo::SmoothObjectSetVertex(object, 0, 0, 0, 0);
  for (size_t i = 0; i < model.vertices.size(); ++i) {
    const TestSphere::Vertex& v = model.vertices[i];
    int16_t n = int16_t(i + 1);
    demo::SmoothObjectSetVertex(object, n, v.x, v.y, v.z);
    demo::SmoothVertex& slot = demo::ObjectVertices(object)[n];
    slot.nx = v.nx;
    slot.ny = v.ny;
    slot.nz = v.nz;
  }
  for (int16_t f = 0; f < faces; ++f) {
    auto [a, b, c, colour] = model.faces[size_t(f)];
    demo::SmoothObjectAddTriangle(object, f, a, b, c, uint16_t(colour));
  }
}

// A triangle facing the viewer at angles 0 around the screen's top left corner:
// corners at the origin, one unit down in z and one unit left in x (mirrored
// to the right), all at depth -64 y.
SmoothModel Triangle(int32_t y, int16_t nx, int16_t ny, uint16_t colour) {
  return {{{0, y, 0, nx, ny, 0}, {-1, y, 0, nx, ny, 0}, {0, y, -1, nx, ny, 0}},
          {{1, 3, 2, int16_t(colour)}}};
}

TEST(PolySmoothObject, ArraysAreLimitedTo65535Bytes) {
  struct Case {
    int16_t vertices, faces, indices;
    int result;
  };
  const Case cases[] = {
      {2978, 1, 4, 1},  {2979, 1, 4, 0},  {4, 10922, 4, 1},
      {4, 10923, 4, 0}, {4, 1, 32767, 1}, {-1, 1, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vertices << " " << c.faces << " " << c.indices);
    DemoProbe probe;
    probe.Run([&] {
      SmoothObject object;
      EXPECT_EQ(demo::SmoothObjectCreate(object, c.vertices, c.faces, c.indices), c.result);
      demo::SmoothObjectDestroy(object);
    });
  }
}

// Both sides are lit: a normal turned away gets the shade of one turned
// towards the viewer.
TEST(PolySmoothObject, VertexShadesOnBothSides) {
  struct Case {
    int16_t shadeCount;
    int16_t nx, ny;
    int shade;
  };
  const Case cases[] = {
      {31, 0, 256, 31},   {31, 0, -256, 31},   {31, 256, 0, 0},    {31, 0, 128, 15},
      {128, 0, 256, 128}, {128, 0, -256, 128}, {128, 0, 200, 100}, {128, 256, 0, 0},
  };
  DemoProbe probe;
  probe.Run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.shadeCount << ": " << c.nx << ", " << c.ny);
      FrameFixture frame(10, c.shadeCount);
      SmoothObject object;
      Build(object, Triangle(0, c.nx, c.ny, 0));
      demo::SetObjectPose(object, 0, 0, 0, 0, 1000);
      demo::RenderSmoothObject(object);
      for (int v = 1; v <= 3; ++v) EXPECT_EQ(demo::ObjectVertices(object)[v].shade, c.shade);
      demo::SmoothObjectDestroy(object);
    }
  });
}

// A face is entered only if its average depth plus distance is at least 200.
TEST(PolySmoothObject, FacesNearerThan200AreLeftOut) {
  struct Case {
    int32_t y, distance;
    bool drawn;
  };
  const Case cases[] = {{0, 199, false}, {0, 200, true}, {10, 839, false}, {10, 840, true}};
  DemoProbe probe;
  probe.Run([&] {
    FrameFixture frame(10, 31);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.y << ", " << c.distance);
      frame.surface.Clear(0);
      SmoothObject object;
      Build(object, Triangle(c.y, 0, 256, 32));
      demo::SetObjectPose(object, 0, 0, 0, 0, c.distance);
      demo::RenderSmoothObject(object);
      // The corners land on columns 0 and 160 and rows 0 and 128.
      EXPECT_EQ(demo::ObjectVertices(object)[2].column, 160);
      EXPECT_EQ(demo::ObjectVertices(object)[3].row, 128);
      EXPECT_EQ(frame.surface.PaintedPixels() > 0, c.drawn);
      if (c.drawn) {
        EXPECT_EQ(frame.surface.At(10, 10), 32 + 31);
      }
      demo::SmoothObjectDestroy(object);
    }
  });
}

// Colour values are added in 16 bits and only the low 8 reach the pixels.
TEST(PolySmoothObject, CornerColour300PaintsIndex44) {
  DemoProbe probe;
  probe.Run([&] {
    FrameFixture frame(10, 128);
    SmoothObject object;
    Build(object, Triangle(0, 0, 200, 200));
    demo::SetObjectPose(object, 0, 0, 0, 0, 1000);
    demo::RenderSmoothObject(object);
    EXPECT_EQ(demo::ObjectVertices(object)[1].shade, 100);
    EXPECT_EQ(frame.surface.At(5, 5), 44);
    int painted = frame.surface.PaintedPixels();
    EXPECT_GT(painted, 100);
    EXPECT_EQ(std::count(frame.surface.Pixels(), frame.surface.Pixels() + 64000, 44), painted);
    demo::SmoothObjectDestroy(object);
  });
}

// Along an edge the colour runs through the whole ramp: shade 0 (edge-on
// normal) at one corner, 128 at the other, 129 indices from the face colour.
TEST(PolySmoothObject, AnEdgeFromShade0To128RunsThroughTheRamp) {
  DemoProbe probe;
  probe.Run([&] {
    FrameFixture frame(10, 128);
    SmoothObject object;
    SmoothModel model{{{0, 0, 0, 256, 0, 0}, {-1, 0, 0, 0, 256, 0}, {0, 0, -1, 0, 256, 0}},
                      {{1, 3, 2, 64}}};
    Build(object, model);
    demo::SetObjectPose(object, 0, 0, 0, 0, 200);
    demo::RenderSmoothObject(object);
    std::vector<int> leftColumn;
    for (int r = 0; r < 128; ++r) leftColumn.push_back(frame.surface.At(r, 0));
    EXPECT_EQ(leftColumn.front(), 64);
    EXPECT_GE(leftColumn.back(), 64 + 127);
    EXPECT_TRUE(std::is_sorted(leftColumn.begin(), leftColumn.end()));
    demo::SmoothObjectDestroy(object);
  });
}

// Painter's order: the nearer of two overlapping faces is painted last,
// whichever comes first in the mesh.
TEST(PolySmoothObject, TheNearerFaceIsPaintedOverTheFarther) {
  DemoProbe probe;
  probe.Run([&] {
    FrameFixture frame(10, 31);
    for (bool nearFirst : {false, true}) {
      SCOPED_TRACE(nearFirst);
      SmoothModel far = Triangle(0, 0, 256, 32), near = Triangle(5, 0, 256, 96);
      SmoothModel both = nearFirst ? near : far;
      const SmoothModel& second = nearFirst ? far : near;
      both.vertices.insert(both.vertices.end(), second.vertices.begin(), second.vertices.end());
      both.faces.push_back({4, 6, 5, second.faces[0][3]});
      frame.surface.Clear(0);
      SmoothObject object;
      Build(object, both);
      demo::SetObjectPose(object, 0, 0, 0, 0, 1000);
      demo::RenderSmoothObject(object);
      EXPECT_EQ(frame.surface.At(5, 5), 96 + 31);
      demo::SmoothObjectDestroy(object);
    }
  });
}

TEST(PolySmoothObject, MoreEnteredFacesThanTheDepthListHoldsIsAnInternalError) {
  for (uint16_t capacity : {uint16_t(1), uint16_t(0)}) {
    SCOPED_TRACE(capacity);
    DemoProbe probe;
    int code = probe.RunUntilExit([&] {
      FrameFixture frame(capacity, 31);
      SmoothObject object;
      Build(object, Triangle(0, 0, 256, 32));
      demo::SetObjectPose(object, 0, 0, 0, 0, 1000);
      demo::RenderSmoothObject(object);
      demo::SmoothObjectDestroy(object);
    });
    EXPECT_EQ(code, capacity ? 0 : 255);
    EXPECT_EQ(probe.console, capacity ? "" : "Error interno\r\n");
  }
}

// The animated objects' start poses, poses off every side of the screen and
// distances that put the mesh through or behind the viewer: nothing lands
// outside the frame.
TEST(PolySmoothObject, PosesOffTheScreenAndThroughTheViewerStayInTheFrame) {
  DemoProbe probe;
  probe.Run([&] {
    FrameFixture frame(3000, 128);
    TestSphere sphere(24, 48, 120);
    SmoothModel model{{sphere.vertices.begin() + 1, sphere.vertices.end()}, {}};
    for (auto [a, b, c] : sphere.faces) model.faces.push_back({a, b, c, 64});
    SmoothObject object;
    Build(object, model);
    std::vector<demo::ObjectPose> poses = {demo::MakeObjectPose(-100, 108, 0, 128, 65536),
                                           demo::MakeObjectPose(160, -500, 160, 128, 38400),
                                           demo::MakeObjectPose(160, 100, 0, 128, 65536)};
    for (int32_t distance : {-20000, -1, 0, 150, 300, 2000, 8000, 24959}) {
      for (auto [column, row] : std::initializer_list<std::pair<int32_t, int32_t>>{
               {-105, -32}, {414, 187}, {-300, 100}, {620, 100}, {160, -200}, {160, 534}}) {
        poses.push_back(demo::MakeObjectPose(column, row, 266, 178, distance));
      }
    }
    int drawn = 0;
    for (const demo::ObjectPose& pose : poses) {
      SCOPED_TRACE(testing::Message() << "column " << pose.centreColumn << " row " << pose.centreRow
                                      << " distance " << pose.distance);
      frame.surface.Clear(0);
      object.pose = pose;
      demo::RenderSmoothObject(object);
      ASSERT_TRUE(frame.surface.GuardsIntact());
      drawn += frame.surface.PaintedPixels() > 0;
    }
    EXPECT_GT(drawn, 0);
    frame.surface.Clear(0);
    object.pose = poses[2];
    demo::RenderSmoothObject(object);
    EXPECT_EQ(object.needsClipping, 0);
    EXPECT_GT(frame.surface.PaintedPixels(), 1000);
    demo::SmoothObjectDestroy(object);
  });
}

}  // namespace
}  // namespace demo_test
