#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "demo/gfx/image_buffer.h"
#include "demo/gfx/screen.h"
#include "demo/poly/depth_list.h"
#include "demo/texobj/shade_table.h"
#include "demo/texobj/textured_renderer.h"
#include "doslib/far_memory.h"
#include "tests/demo/demo_probe.h"
#include "tests/demo/texobj_support.h"

namespace demo_test {
namespace {

constexpr uint8_t kBackground = 0xEE;

// With both angles 0 at distance 32000 and y = 0 a vertex lands at column
// centre + x and row centre - (4 z) / 5; ModelZ gives the z of a row offset.
constexpr int32_t kFlatDistance = 32000;

int16_t ModelZ(int rowsUp) {
  const int z = (std::abs(rowsUp) * 5 + 3) / 4;
  return int16_t(rowsUp < 0 ? -z : z);
}

struct Spot {
  int16_t column, row;
};

// A frame buffer, a texture of one texel value per picture, the shade table
// passing colours through, the DepthList, and an object of quads placed on the
// screen by their corners.
class RenderBench {
 public:
  RenderBench() {
    LoadTestTrigTables();
    demo::MarkEmpty(frame_);
    EXPECT_EQ(demo::AllocImagePixels(frame_, 320, 200), 1);
    for (int t = 0; t < 2; ++t) {
      demo::MarkEmpty(textures_[t]);
      EXPECT_EQ(demo::AllocImagePixels(textures_[t], 256, 256), 1);
      std::memset(dos::HostPtr(textures_[t].pixels), 10 + t, 65534);
    }
    for (int i = 0; i < 32768; ++i) table_[size_t(i)] = uint8_t(i % 256);
    demo::ShadeTable = table_.data();
    demo::SetDrawSurface(frame_.pixels);
    demo::AllocDepthList(500);
  }
  ~RenderBench() {
    demo::TexturedObjectDestroy(object);
    demo::FreeDepthList();
    demo::ShadeTable = nullptr;
    demo::FreeImage(frame_);
    for (auto& t : textures_) demo::FreeImage(t);
  }

  // Quads with corners (column, row) as the screen shows them at the flat pose,
  // all at model y = y (nearer for larger y).
  void Quads(const std::vector<std::array<Spot, 4>>& quads, int16_t y = 0) {
    std::vector<Xyz> vertices;
    std::vector<std::vector<int16_t>> faces;
    for (const auto& q : quads) {
      std::vector<int16_t> face;
      for (const Spot& s : q) {
        vertices.push_back({s.column, y, ModelZ(-s.row)});
        face.push_back(int16_t(vertices.size()));
      }
      face.push_back(face.front());
      faces.push_back(face);
    }
    Build(object, vertices, faces);
    demo::SetObjectPose(object, 0, 0, 0, 0, kFlatDistance);
    demo::TexturedFace* f = demo::ObjectFaces(object);
    for (int n = 0; n < object.faceCount; ++n) f[n].texture = &textures_[0];
  }
  void Clear() { std::memset(dos::HostPtr(frame_.pixels), kBackground, 64000); }
  void Render(int16_t mode = 0) {
    Clear();
    demo::RenderTexturedObject(object, mode);
  }
  uint8_t At(int x, int y) const { return dos::HostPtr(frame_.pixels)[y * 320 + x]; }
  int Drawn() const {
    int n = 0;
    for (int i = 0; i < 64000; ++i) n += dos::HostPtr(frame_.pixels)[i] != kBackground;
    return n;
  }
  const demo::ImageBuffer& Texture(int t) const { return textures_[t]; }
  std::vector<uint8_t> Frame() const {
    const uint8_t* p = dos::HostPtr(frame_.pixels);
    return {p, p + 64000};
  }

  demo::TexturedObject object;

 private:
  demo::ImageBuffer frame_, textures_[2];
  std::array<uint8_t, 32768> table_{};
};

// Corners in the order that faces the viewer: down the left side, then along
// the bottom and back up.
std::array<Spot, 4> Rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  return {Spot{x0, y0}, Spot{x0, y1}, Spot{x1, y1}, Spot{x1, y0}};
}

TEST(DemoTexturedRenderer, ProjectOnlyWritesTheProjectionAndTouchesNothingElse) {
  DemoProbe probe;
  probe.Run([&] {
    RenderBench bench;
    bench.Quads({Rect(20, 30, 120, 90)});
    demo::TexturedVertex* v = demo::ObjectVertices(bench.object);
    for (int n = 1; n <= 4; ++n) v[n].light = 55;
    demo::DepthList[0] = {1234, 77};
    bench.Render(demo::ProjectOnly);
    EXPECT_EQ(bench.Drawn(), 0);
    EXPECT_EQ(demo::DepthList[0].key, 1234);
    EXPECT_EQ(demo::DepthList[0].face, 77);
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(v[n].light, 55);
    EXPECT_EQ(v[3].column, 120);
    EXPECT_EQ(v[3].row, 90);
    EXPECT_EQ(v[3].depth, 0);
    EXPECT_EQ(bench.object.minColumn, 20);
    EXPECT_EQ(bench.object.minRow, 30);
    EXPECT_EQ(bench.object.endColumn, 121);
    EXPECT_EQ(bench.object.endRow, 91);
    EXPECT_EQ(bench.object.needsClipping, 0);
  });
}

TEST(DemoTexturedRenderer, OnlyACornerOffTheScreenSelectsTheClippedFill) {
  // The fast fill leaves out a polygon's bottom row, the clipped one draws it.
  struct Case {
    const char* what;
    int16_t x1, y0, y1;
    uint16_t needsClipping;
    bool bottomDrawn;
  };
  const Case cases[] = {
      {"inside columns 0 .. 318", 318, 50, 60, 0, false},
      {"a corner in column 319: box to 320, still the fast fill", 319, 50, 60, 1, false},
      {"a corner in column 320", 320, 50, 60, 1, true},
      {"a corner in row 199", 300, 189, 199, 1, false},
  };
  DemoProbe probe;
  probe.Run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      RenderBench bench;
      bench.Quads({Rect(10, c.y0, c.x1, c.y1)});
      bench.Render();
      EXPECT_EQ(bench.object.needsClipping, c.needsClipping);
      EXPECT_NE(bench.At(319 < c.x1 ? 319 : c.x1, c.y0 + 2), kBackground);
      EXPECT_EQ(bench.At(100, c.y1) != kBackground, c.bottomDrawn);
      EXPECT_EQ(bench.At(100, c.y1 - 1), 10);
    }
  });
}

TEST(DemoTexturedRenderer, FacingTestComparesTheTwo16BitProducts) {
  struct Case {
    const char* what;
    std::array<Spot, 4> corners;
    bool drawn;
  };
  const Case cases[] = {
      {"edge-on: p = q = -100", {{{10, 10}, {20, 20}, {30, 30}, {10, 30}}}, true},
      {"p = 1, q = 2", {{{21, 22}, {20, 20}, {21, 21}, {40, 60}}}, false},
      {"p = 2, q = 1", {{{21, 21}, {20, 20}, {21, 22}, {40, 60}}}, true},
      {"p = 30000, q = -30000: p - q wraps",
       {{{250, -50}, {100, 100}, {300, 300}, {100, 300}}},
       true},
      {"p = -30000, q = 30000: p - q wraps",
       {{{-50, 250}, {100, 100}, {300, 300}, {300, 100}}},
       false},
      {"wholly right of the screen", {{{330, 10}, {330, 50}, {400, 50}, {400, 10}}}, false},
  };
  DemoProbe probe;
  probe.Run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      RenderBench bench;
      bench.Quads({c.corners});
      bench.Render();
      const demo::TexturedVertex* v = demo::ObjectVertices(bench.object);
      for (int n = 0; n < 4; ++n) {
        ASSERT_EQ(v[n + 1].column, c.corners[size_t(n)].column);
        ASSERT_EQ(v[n + 1].row, c.corners[size_t(n)].row);
      }
      EXPECT_EQ(bench.Drawn() > 0, c.drawn);
    }
  });
}

TEST(DemoTexturedRenderer, FacesNearerThan9728AreLeftOut) {
  DemoProbe probe;
  probe.Run([&] {
    for (int32_t distance : {9727, 9728}) {
      SCOPED_TRACE(distance);
      RenderBench bench;
      bench.Quads({Rect(10, 20, 30, 40)});
      bench.object.pose.distance = distance;
      bench.Render();
      EXPECT_EQ(bench.Drawn() > 0, distance == 9728);
    }
  });
}

TEST(DemoTexturedRenderer, LightIsTheTurnedNormalsDepthHeldTo0To100) {
  struct Case {
    Xyz normal;
    int16_t light;
  };
  const Case cases[] = {
      {{0, 254, 0}, 100},  // straight at the viewer: 127, held to 100
      {{0, -254, 0}, 0},   // away
      {{0, 127, 0}, 64},   // -32512 >> 9 rounds down to -64
      {{254, 0, 0}, 0},    // edge-on
  };
  DemoProbe probe;
  probe.Run([&] {
    RenderBench bench;
    bench.Quads({Rect(10, 20, 30, 40)});
    demo::TexturedVertex* v = demo::ObjectVertices(bench.object);
    for (size_t i = 0; i < std::size(cases); ++i) {
      v[i + 1].nx = cases[i].normal[0];
      v[i + 1].ny = cases[i].normal[1];
      v[i + 1].nz = cases[i].normal[2];
    }
    bench.Render();
    for (size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(v[i + 1].light, cases[i].light) << "vertex " << i + 1;
  });
}

TEST(DemoTexturedRenderer, FarthestFacesArePaintedFirst) {
  DemoProbe probe;
  probe.Run([&] {
    RenderBench bench;
    // Face 0 near (model y 100, shown 1.25 times as large as at y 0), face 1
    // far (y -100, 0.83 times); on the screen they overlap in columns 50 .. 100.
    std::vector<Xyz> vertices;
    for (Spot s : Rect(0, 40, 80, 100)) vertices.push_back({s.column, 100, ModelZ(-s.row)});
    for (Spot s : Rect(60, 40, 240, 100)) vertices.push_back({s.column, -100, ModelZ(-s.row)});
    Build(bench.object, vertices, {{1, 2, 3, 4, 1}, {5, 6, 7, 8, 5}});
    demo::SetObjectPose(bench.object, 0, 0, 0, 0, kFlatDistance);
    demo::ObjectFaces(bench.object)[0].texture = &bench.Texture(0);
    demo::ObjectFaces(bench.object)[1].texture = &bench.Texture(1);
    bench.Render();
    EXPECT_EQ(bench.At(75, 70), 10);   // the near face on top
    EXPECT_EQ(bench.At(150, 70), 11);  // the far one where the near is not
  });
}

TEST(DemoTexturedRenderer, AttachTextureStretchesTheBoxInUnsigned16Bits) {
  struct Case {
    const char* what;
    int16_t x1, y1;  // right and bottom corner; the box starts at (50, 10)
    int16_t rightColumn, bottomRow;
  };
  const Case cases[] = {
      {"221 columns: (220 * 254) / 221", 270, 189, 252, 252},
      {"300 columns: 299 * 254 wraps to 10410, / 300", 349, 189, 34, 252},
  };
  DemoProbe probe;
  probe.Run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      RenderBench bench;
      bench.Quads({Rect(50, 10, c.x1, c.y1)});
      bench.Clear();
      demo::AttachTexture(bench.object, bench.Texture(1));
      const demo::TexturedFace& face = demo::ObjectFaces(bench.object)[0];
      EXPECT_EQ(face.texture, &bench.Texture(1));
      using Texel = std::pair<int16_t, int16_t>;  // (column, row)
      std::vector<Texel> texels;
      for (int k = 0; k < face.count; ++k)
        texels.push_back({face.texel[k].column, face.texel[k].row});
      // Corners: top left, bottom left, bottom right, top right, and the
      // closing repeat of the first.
      EXPECT_EQ(
          texels,
          (std::vector<Texel>{
              {0, 0}, {0, c.bottomRow}, {c.rightColumn, c.bottomRow}, {c.rightColumn, 0}, {0, 0}}));
      EXPECT_EQ(bench.Drawn(), 0);  // attaching draws nothing
    }
  });
}

TEST(DemoTexturedRenderer, AFaceDrawnWithoutItsTextureIsAnInternalError) {
  DemoProbe probe;
  int code = probe.RunUntilExit([&] {
    RenderBench bench;
    bench.Quads({Rect(10, 20, 30, 40)});
    demo::ObjectFaces(bench.object)[0].texture = nullptr;
    bench.Render();
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(probe.console, "Error interno\r\n");
}

}  // namespace
}  // namespace demo_test
