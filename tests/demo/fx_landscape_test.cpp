#include <algorithm>
#include <cstring>
#include <vector>

#include "demo/fx/height_map.h"
#include "demo/fx/landscape_camera.h"
#include "demo/fx/landscape_render.h"
#include "demo/fx/landscape_scene.h"
#include "demo/fx/landscape_terrain.h"
#include "demo/fx/random_number.h"
#include "demo/gfx/screen.h"
#include "demo/gfx/shared_images.h"
#include "demo/gfx/trig_tables.h"
#include "doslib/far_memory.h"
#include "tests/demo/demo_probe.h"
#include "tests/demo/effect_scene_run.h"

namespace demo_test {
namespace {

// Column tables with every top at 199 and every colour 128, a frame block
// filled with 0xEE, and a pen on them.
struct Columns {
  demo::Landscape land;
  FarPtr frame;
  demo::TerrainPen pen;

  Columns() {
    land.columnTop = dos::FarAlloc(demo::kColumnTableBytes);
    land.columnColour = dos::FarAlloc(demo::kColumnTableBytes);
    frame = dos::FarAlloc(64000);
    std::memset(dos::HostPtr(frame), 0xEE, 64000);
    demo::ResetColumnTops(land);
    pen = demo::PenFor(land, frame);
    std::fill_n(pen.columnColour, 320, 128);
  }
  uint8_t Pixel(int x, int y) const { return pen.pixels[y * 320 + x]; }
  int Painted(int x) const {
    int n = 0;
    for (int y = 0; y < 200; ++y) n += Pixel(x, y) != 0xEE;
    return n;
  }
  void From(int16_t x, int16_t y, int16_t colour) {
    pen.x = x;
    pen.y = y;
    pen.colour = colour;
  }
};

TEST(DemoLandscape, SegmentsBlendAlongAndUpTheColumns) {
  DemoProbe probe;
  probe.Run([&] {
    Columns c;
    // One column: from colour 128 at the old top to 200, step 18432 / 99 = 186
    // in 8.8.
    c.From(10, 100, 200);
    demo::DrawTerrainSegment(c.pen, 11, 100, 200);
    EXPECT_EQ(c.Pixel(10, 199), 128);
    EXPECT_EQ(c.Pixel(10, 198), 129);
    EXPECT_EQ(c.Pixel(10, 101), 199);
    EXPECT_EQ(c.Pixel(10, 100), 0xEE);
    EXPECT_EQ(c.pen.columnTop[10], 100);
    EXPECT_EQ(c.pen.columnColour[10], 200);
    EXPECT_EQ(c.Painted(11), 0);
    EXPECT_EQ(c.pen.x, 11);

    // Four columns rising 5 rows and 10 colours each, rounded from the
    // middle of a row.
    c.From(20, 150, 130);
    demo::DrawTerrainSegment(c.pen, 24, 130, 170);
    const int32_t tops[] = {150, 145, 140, 135, 199};
    const int32_t colours[] = {130, 140, 150, 160, 128};
    for (int x = 20; x <= 24; ++x) {
      EXPECT_EQ(c.pen.columnTop[x], tops[x - 20]) << x;
      EXPECT_EQ(c.pen.columnColour[x], colours[x - 20]) << x;
      EXPECT_EQ(c.Painted(x), 199 - tops[x - 20]) << x;
    }
    EXPECT_EQ(c.Pixel(21, 146), (128 * 256 + 127 + 53 * (12 * 256 / 54)) >> 8);
    EXPECT_EQ(c.pen.x, 24);
    EXPECT_EQ(c.pen.y, 135);  // the row of the last column visited
  });
}

TEST(DemoLandscape, SegmentsAtOrBelowTheTopOnlyChangeTheColumnColour) {
  for (int16_t y : {int16_t(80), int16_t(150), int16_t(199)}) {
    SCOPED_TRACE(y);
    DemoProbe probe;
    probe.Run([&] {
      Columns c;
      c.pen.columnTop[30] = 80;
      c.pen.columnTop[31] = 80;
      c.From(30, y, 222);
      demo::DrawTerrainSegment(c.pen, 32, y, 222);
      EXPECT_EQ(c.Painted(30), 0);
      EXPECT_EQ(c.Painted(31), 0);
      EXPECT_EQ(c.pen.columnTop[30], 80);
      EXPECT_EQ(c.pen.columnColour[30], 222);
      EXPECT_EQ(c.pen.columnColour[31], 222);
    });
  }
}

TEST(DemoLandscape, SegmentsOffTheScreenOrWithoutWidth) {
  struct Case {
    const char* what;
    int16_t x0, y0, x1, y1;
    int16_t penX, penY;        // afterwards
    std::vector<int> painted;  // columns that get pixels
  };
  const Case cases[] = {
      {"no width", 50, 100, 50, 20, 50, 100, {}},
      {"running back", 60, 100, 55, 20, 55, 100, {}},
      {"wholly left", -30, 100, -2, 20, -30, 100, {}},
      {"starting right of the screen", 320, 100, 330, 20, 320, 100, {}},
      {"in from the left", -5, 100, 3, 100, 3, 100, {0, 1, 2}},
      {"out at the right", 317, 100, 330, 100, 320, 100, {317, 318, 319}},
      {"up past the top row", 100, 10, 102, -50, 102, 5, {100, 101}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DemoProbe probe;
    probe.Run([&] {
      Columns c;
      c.From(k.x0, k.y0, 140);
      demo::DrawTerrainSegment(c.pen, k.x1, k.y1, 180);
      EXPECT_EQ(c.pen.x, k.penX);
      EXPECT_EQ(c.pen.y, k.penY);
      std::vector<int> painted;
      for (int x = 0; x < 320; ++x)
        if (c.Painted(x)) painted.push_back(x);
      EXPECT_EQ(painted, k.painted);
    });
  }
}

TEST(DemoLandscape, ColumnsNeverCrossedAreSkyFromTopToBottom) {
  DemoProbe probe;
  probe.Run([&] {
    Columns c;
    c.From(10, 120, 150);
    demo::DrawTerrainSegment(c.pen, 20, 120, 150);
    demo::PaintSky(c.pen);
    EXPECT_EQ(c.pen.columnTop[5], 199);
    for (int y = 0; y < 200; ++y) EXPECT_EQ(c.Pixel(5, y), y) << y;
    for (int y = 0; y <= 120; ++y) EXPECT_EQ(c.Pixel(15, y), y) << y;
    EXPECT_EQ(c.Pixel(15, 121), 150);
  });
}

TEST(DemoLandscape, AColumnCrossedAtTheTopRowKeepsOnlyThatRowOfSky) {
  DemoProbe probe;
  probe.Run([&] {
    Columns c;
    c.From(30, 0, 150);
    demo::DrawTerrainSegment(c.pen, 40, 0, 150);
    demo::PaintSky(c.pen);
    EXPECT_EQ(c.pen.columnTop[35], 0);
    EXPECT_EQ(c.Pixel(35, 0), 0);
    for (int y = 1; y < 200; ++y) EXPECT_GE(c.Pixel(35, y), 128) << y;
    for (int y = 0; y < 200; ++y) EXPECT_EQ(c.Pixel(45, y), y) << y;
  });
}

// A map of one height everywhere, seen from camera height 125 with the trig
// table of heading 0 (straight along a row).
struct FlatFrame {
  int32_t tops[320];
  std::vector<uint8_t> pixels;
};

FlatFrame DrawFlat(uint8_t height) {
  FlatFrame out;
  Columns c;
  demo::MarkEmpty(c.land.map);
  demo::AllocHeightMap(c.land.map);
  std::memset(dos::HostPtr(c.land.map.pixels), height, 65534);
  c.land.cameraHeight = 125;
  demo::SineTable[0] = 0;
  demo::CosineTable[0] = 256;
  demo::DrawLandscape(c.land, c.frame, 32, 32, 0);
  std::copy_n(c.pen.columnTop, 320, out.tops);
  out.pixels.assign(c.pen.pixels, c.pen.pixels + 64000);
  demo::FreeImage(c.land.map);
  return out;
}

TEST(DemoLandscape, FlatWaterAndFlatLandUnderTheSky) {
  struct Case {
    uint8_t height;
    uint8_t lowest, highest;  // colours below the sky
  };
  // Both lie 125 below the eye: the farthest row is 30 + 4000 / 109 = 66.
  const Case cases[] = {{20, 2, 127}, {100, 128, 255}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.height));
    DemoProbe probe;
    probe.Run([&] {
      FlatFrame f = DrawFlat(k.height);
      for (int x = 0; x < 320; x += 7) {
        SCOPED_TRACE(x);
        EXPECT_EQ(f.tops[x], 66);
        for (int y = 0; y <= 66; ++y) ASSERT_EQ(f.pixels[size_t(y * 320 + x)], y);
        for (int y = 67; y < 200; ++y) {
          ASSERT_GE(f.pixels[size_t(y * 320 + x)], k.lowest);
          ASSERT_LE(f.pixels[size_t(y * 320 + x)], k.highest);
        }
      }
    });
  }
}

TEST(DemoLandscape, HeadingAlwaysReachesTheRendererIn0To511) {
  struct Case {
    int16_t heading, turn;
    uint16_t firstView;  // after one step with the first drift of the fresh seed
  };
  // The first RandomNumber is 346: a drift of 346 * 5 / 32768 - 2 = -2.
  const Case cases[] = {{509, 12, 519 & 511},
                        {3, -12, uint16_t((3 - 12) & 511)},
                        {-1, 0, 509},
                        {511 + 512, 12, 521 & 511}};
  DemoProbe probe;
  probe.Run([&] {
    for (const Case& c : cases) {
      demo::ResetRandom();
      demo::LandscapeCamera camera;
      camera.heading = c.heading;
      camera.turn = c.turn;
      demo::AdvanceCamera(camera);
      EXPECT_EQ(demo::ViewHeading(camera), c.firstView) << c.heading << " " << c.turn;
    }
    demo::LandscapeCamera camera;
    int16_t low = 0, high = 0;
    for (int frame = 0; frame < 20000; ++frame) {
      int16_t before = int16_t(camera.heading & 511);
      demo::AdvanceCamera(camera);
      ASSERT_GE(camera.turn, -12);
      ASSERT_LE(camera.turn, 12);
      EXPECT_EQ(camera.heading, before + camera.turn);
      ASSERT_LE(demo::ViewHeading(camera), 511);
      low = std::min(low, camera.heading);
      high = std::max(high, camera.heading);
    }
    // The walk did carry the heading out of range both ways.
    EXPECT_LT(low, 0);
    EXPECT_GT(high, 511);
  });
}

TEST(DemoLandscape, SmoothingRunsDownEachColumnInPlace) {
  DemoProbe probe;
  probe.Run([&] {
    demo::ImageBuffer map;
    demo::MarkEmpty(map);
    demo::AllocHeightMap(map);
    uint8_t* cells = dos::HostPtr(map.pixels);
    cells[5 * 256 + 5] = 90;
    cells[65533] = 90;  // also stands for 65534 and 65535
    demo::SmoothTerrain(map);
    struct Case {
      int x, y;
      uint8_t value;
    };
    // Column 4 comes first: (4, 4) sees the spike alone, (4, 5) the spike and the
    // smoothed (4, 4); (5, 4), in the next column, sees both of those. Cell 0
    // reaches 65533 through index -1.
    const Case cases[] = {{4, 4, 10}, {4, 5, 11}, {4, 6, 11}, {4, 7, 1},
                          {4, 8, 0},  {5, 4, 12}, {0, 0, 10}};
    for (const Case& c : cases) EXPECT_EQ(cells[c.y * 256 + c.x], c.value) << c.x << "," << c.y;
    demo::FreeImage(map);
  });
}

class LandscapeSceneRun : public EffectSceneRun {
 protected:
  LandscapeSceneRun() : EffectSceneRun("t17.dat", true) { positions = {0x0A00}; }
  void Scene() override {
    demo::LandscapeScene();
    EXPECT_TRUE(demo::IsEmpty(demo::SharedPicture));
  }
  bool EndsBlack(DemoProbe& probe) {
    const uint8_t* screen = Screen(probe);
    return std::all_of(screen, screen + 64000, [](uint8_t b) { return b == 0; });
  }
};

TEST_F(LandscapeSceneRun, MusicAlreadyPastTheEndDrawsOneFrameFromCameraHeight100) {
  positions = {0x0F30};
  DemoProbe probe;
  // The second look at the music comes after the first frame.
  std::vector<uint8_t> firstFrame;
  onPosition = [&](size_t calls) {
    if (calls == 2) firstFrame.assign(Screen(probe), Screen(probe) + 64000);
  };
  EXPECT_EQ(Run(probe), 0);
  EXPECT_EQ(positionCalls, 2u);  // the wait, then the end seen at once
  EXPECT_EQ(presents, 3);        // black, the first frame, black again
  EXPECT_EQ(dacTables, 51);
  EXPECT_TRUE(EndsBlack(probe));

  // The same frame again from the same map: the fresh generator, camera cell
  // (32, 32), heading 0, height 100, columns starting from colour 128.
  DemoProbe again;
  again.Run([&] {
    Columns c;
    demo::BuildTerrain(c.land.map);
    c.land.cameraHeight = 100;
    demo::SineTable[0] = 0;  // the data build's table at heading 0
    demo::CosineTable[0] = 256;
    demo::DrawLandscape(c.land, c.frame, 32, 32, 0);
    EXPECT_EQ(std::vector<uint8_t>(c.pen.pixels, c.pen.pixels + 64000), firstFrame);
  });
}

TEST_F(LandscapeSceneRun, WaitsFor0A00hThenFliesUntil0F30h) {
  positions = {0x0900, 0x09FF, 0x0A00, 0x0B00, 0x0C00, 0x0D00, 0x0F2F, 0x0F30};
  DemoProbe probe;
  EXPECT_EQ(Run(probe), 0);
  EXPECT_EQ(positionCalls, positions.size());
  // The first frame after the wait, then one per position below 0F30h.
  EXPECT_EQ(presents, 2 + 1 + 4);
}

TEST_F(LandscapeSceneRun, EscEndsItAfterTheFrameInProgress) {
  tovek::MachineConfig config;
  config.keys.push_back({0, 0x1B});
  DemoProbe probe(config);
  EXPECT_EQ(Run(probe), 0);
  EXPECT_EQ(positionCalls, 1u);  // the wait only
  EXPECT_EQ(presents, 3);
  EXPECT_EQ(dacTables, 51);
  EXPECT_TRUE(EndsBlack(probe));
}

TEST_F(LandscapeSceneRun, MissingOrDamagedPaletteFileEndsWithItsMessage) {
  ExpectDamagedPicturesEndTheProgram();
}

}  // namespace
}  // namespace demo_test
