// The landscape drawn in parts of the screen's columns (as two cores draw it)
// paints exactly what the whole walk paints: pixels, column tops and colours.
#include <algorithm>
#include <cstring>
#include <vector>

#include "demo/fx/height_map.h"
#include "demo/fx/landscape_render.h"
#include "demo/fx/landscape_terrain.h"
#include "demo/runtime/second_core.h"
#include "doslib/far_memory.h"
#include "tests/demo/demo_probe.h"
#include "tests/demo/poly_test_support.h"

namespace demo_test {
namespace {

// Splits at the screen's edges, around the middle column and on neither side
// of a cache line.
constexpr int16_t kSplits[] = {1, 64, 100, 159, 160, 161, 255, 319};

// Column tables and a frame block, all given the same start by Reset.
struct Frame {
  demo::Landscape land;
  FarPtr frame;

  Frame() {
    land.columnTop = dos::FarAlloc(demo::kColumnTableBytes);
    land.columnColour = dos::FarAlloc(demo::kColumnTableBytes);
    frame = dos::FarAlloc(64000);
  }
  demo::TerrainPen Pen() const { return demo::PenFor(land, frame); }
  // Tops and colours that differ from column to column, as a frame leaves them.
  void Reset() {
    demo::TerrainPen pen = Pen();
    std::memset(pen.pixels, 0xEE, 64000);
    for (int x = 0; x < 320; ++x) {
      pen.columnTop[x] = 199 - (x * 7) % 60;
      pen.columnColour[x] = 100 + (x * 13) % 150;
    }
  }
  std::vector<uint8_t> Pixels() const { return {Pen().pixels, Pen().pixels + 64000}; }
  std::vector<int32_t> Tops() const { return {Pen().columnTop, Pen().columnTop + 320}; }
  std::vector<int32_t> Colours() const { return {Pen().columnColour, Pen().columnColour + 320}; }
};

void ExpectSameFrames(const Frame& got, const Frame& want) {
  EXPECT_EQ(got.Tops(), want.Tops());
  EXPECT_EQ(got.Colours(), want.Colours());
  const std::vector<uint8_t> a = got.Pixels(), b = want.Pixels();
  const auto differs = std::mismatch(a.begin(), a.end(), b.begin());
  EXPECT_TRUE(differs.first == a.end())
      << "first differing pixel at column " << (differs.first - a.begin()) % 320 << ", row "
      << (differs.first - a.begin()) / 320;
}

TEST(DemoLandscapeParts, SegmentsCrossingOnlyAPartsColumnsPaintWhatTheWholeSegmentsPaint) {
  struct Point {
    int16_t x, y, colour;
  };
  // From left of the screen across the middle, back, off both sides, up past
  // the top row, without width, and across the middle from far right.
  const Point path[] = {{-40, 150, 130}, {-10, 120, 200}, {170, 90, 140},  {150, 60, 250},
                        {150, 40, 128},  {158, 20, 255},  {163, -30, 130}, {400, 100, 180},
                        {-20, 80, 150},  {5, 110, 170},   {319, 10, 200},  {330, 5, 140}};
  DemoProbe probe;
  probe.Run([&] {
    Frame whole, part;
    whole.Reset();
    demo::TerrainPen pen = whole.Pen();
    pen.x = -60;
    pen.y = 170;
    pen.colour = 140;
    const demo::TerrainPen start = pen;
    std::vector<demo::TerrainPen> pens;
    for (const Point& p : path) {
      demo::DrawTerrainSegment(pen, p.x, p.y, p.colour);
      pen.colour = p.colour;
      pens.push_back(pen);
    }
    for (int16_t split : kSplits) {
      SCOPED_TRACE(split);
      part.Reset();
      for (auto [first, end] : {std::pair<int16_t, int16_t>{0, split}, {split, 320}}) {
        demo::TerrainPen partPen = part.Pen();
        partPen.x = start.x;
        partPen.y = start.y;
        partPen.colour = start.colour;
        for (size_t i = 0; i < std::size(path); ++i) {
          demo::DrawTerrainSegment(partPen, path[i].x, path[i].y, path[i].colour, first, end);
          partPen.colour = path[i].colour;
          ASSERT_EQ(partPen.x, pens[i].x) << i;
          ASSERT_EQ(partPen.y, pens[i].y) << i;
        }
      }
      ExpectSameFrames(part, whole);
    }
  });
}

TEST(DemoLandscapeParts, FramesDrawnInPartsOrOnTwoCoresEqualTheSingleWalk) {
  struct View {
    int16_t x, y;
    uint16_t heading;
  };
  const View views[] = {{40, 60, 100},   {0, 0, 0},    {200, 17, 255},
                        {128, 250, 384}, {7, 99, 511}, {255, 255, 130}};
  DemoProbe probe;
  probe.Run([&] {
    LoadTestTrigTables();
    demo::SecondCore oneCore(false);
    demo::SecondCore twoCores(true);
    Frame single, shared, parts;
    // One terrain for all three (each build draws on the random numbers).
    demo::MarkEmpty(single.land.map);
    demo::BuildTerrain(single.land.map);
    for (Frame* f : {&single, &shared, &parts}) {
      f->land.map = single.land.map;
      f->land.cameraHeight = 125;
      f->Reset();
    }
    // One frame after another, so that each starts from the colours the last
    // one left.
    for (const View& v : views) {
      SCOPED_TRACE(testing::Message() << v.x << "," << v.y << " heading " << v.heading);
      for (Frame* f : {&single, &shared}) {
        std::memset(f->Pen().pixels, 0xEE, 64000);
        demo::ResetColumnTops(f->land);
      }
      demo::DrawLandscape(single.land, single.frame, v.x, v.y, v.heading, oneCore);
      demo::DrawLandscape(shared.land, shared.frame, v.x, v.y, v.heading, twoCores);
      ExpectSameFrames(shared, single);
      // Over the frame just drawn, its tops not reset: the rows below each
      // column's top keep what was there.
      const uint16_t turned = uint16_t((v.heading + 7) & 511);
      demo::DrawLandscape(single.land, single.frame, v.x, v.y, turned, oneCore);
      demo::DrawLandscape(shared.land, shared.frame, v.x, v.y, turned, twoCores);
      ExpectSameFrames(shared, single);
      // Once more, from reset tops, for the parts.
      const std::vector<int32_t> colours = single.Colours();
      for (Frame* f : {&single, &shared}) {
        std::memset(f->Pen().pixels, 0xEE, 64000);
        demo::ResetColumnTops(f->land);
      }
      demo::DrawLandscape(single.land, single.frame, v.x, v.y, v.heading, oneCore);
      demo::DrawLandscape(shared.land, shared.frame, v.x, v.y, v.heading, twoCores);
      for (int16_t split : kSplits) {
        SCOPED_TRACE(split);
        std::memset(parts.Pen().pixels, 0xEE, 64000);
        std::copy(colours.begin(), colours.end(), parts.Pen().columnColour);
        demo::ResetColumnTops(parts.land);
        demo::DrawLandscapeColumns(parts.land, parts.frame, v.x, v.y, v.heading, split, 320);
        demo::DrawLandscapeColumns(parts.land, parts.frame, v.x, v.y, v.heading, 0, split);
        ExpectSameFrames(parts, single);
      }
    }
  });
}

}  // namespace
}  // namespace demo_test
