/*
 * Checks a water effect from the bottom up: integer square root, ring mappings, wave damping and
 * distance maps, then rendered grids, and last the whole scene against scripted music positions
 * and keys. Rendering looks up a cell's distance in a map, takes that ring's entry from a table
 * and follows it to a floor texel, or shows the still picture when the ring lies outside the
 * wave's band. The rendering checks build their own ring tables with BuildRingTable and compare
 * the texels these predict with the pixels in the shared FrameBuffer. WaterFixture is constructed
 * inside the probe's Run, and each scene run gets a new DemoProbe.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "demo/fx/ripple_render.h"
#include "demo/fx/ripple_scene.h"
#include "demo/fx/ripple_tables.h"
#include "demo/gfx/fills.h"
#include "demo/gfx/screen.h"
#include "demo/gfx/shared_images.h"
#include "demo/runtime/fatal_error.h"
#include "demo/runtime/frame_timer.h"
#include "doslib/far_memory.h"
#include "tests/demo/demo_probe.h"
#include "tests/demo/effect_scene_run.h"

namespace demo_test {
namespace {

using demo::RingEntry;

// A step is (x + n / x) / 2 in integers, so 100 goes 64, 32, 17, 11. Three steps leave an error
// far from 64: 0 gives 8, and 161954 gives 469 though its root is about 402. The zooms and
// distances below rest on these inexact values, so a more exact root would change them.
TEST(DemoRipple, ApproxSqrtIsThreeNewtonStepsFrom64) {
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 8}, {100, 11}, {400, 20}, {64 * 64, 64}, {159 * 159 + 99 * 99, 188}, {161954, 469}};
  for (auto [n, root] : cases) EXPECT_EQ(demo::ApproxSqrt(n), root) << n;
}

TEST(DemoRipple, ZoomBaseValuesAndTheMappingsTheyGive) {
  EXPECT_EQ(demo::kZoomBaseU, 223);
  EXPECT_EQ(demo::kZoomBaseV, 335);
  struct Case {
    int32_t a, b;
    RingEntry entry;
  };
  // R = 469 for the still water: Au = 21808, Av = 20636.
  const RingEntry still{10960, 12132, 272, 412};
  // The base is 32768 less the span, and the step is the span over 80 across or over 50 down:
  // 32768 - 21808 = 10960 and 21808 / 80 = 272. Signs vanish in the squares. For 1000, 1000 R is
  // 4072 and the span across 189348: the step keeps its full size, 2366, while the base wraps to
  // 16 bits, -25508.
  const Case cases[] = {
      {223, 335, still},
      {-223, -335, still},
      {65536 + 223, 65536 * 3 + 335, still},  // only the low 16 bits count
      {0, 0, {32396, 32416, 4, 7}},           // R = 8
      {1000, 1000, {-25508, -15328, 2366, 3583}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
    RingEntry e{};
    demo::SetRingZoom(e, c.a, c.b);
    EXPECT_EQ(e.ubase, c.entry.ubase);
    EXPECT_EQ(e.vbase, c.entry.vbase);
    EXPECT_EQ(e.ustep, c.entry.ustep);
    EXPECT_EQ(e.vstep, c.entry.vstep);
  }
}

// The values fit a loss of 0.7 per unit of age: 93 at 10, 0.6 at 142, and at 143 the result would
// be negative and is held at 0. At 142 the amplitude is still positive, yet the whole-number
// displacement is already 0.
TEST(DemoRipple, AmplitudeDiesAt143AndDisplacementIsZeroFrom142) {
  EXPECT_FLOAT_EQ(demo::RingAmplitude(0), 100.0f);
  EXPECT_FLOAT_EQ(demo::RingAmplitude(10), 93.0f);
  EXPECT_GT(demo::RingAmplitude(142), 0.5f);
  EXPECT_EQ(demo::RingAmplitude(143), 0.0f);
  EXPECT_EQ(demo::RingAmplitude(150), 0.0f);
  const std::tuple<int16_t, int16_t, int32_t> displacements[] = {
      {10, 0, 85}, {0, 7, 99}, {50, 40, -43}, {100, 60, -2}, {100, 99, 13}, {100, 107, 4}};
  for (auto [age, ring, l] : displacements)
    EXPECT_EQ(demo::RingDisplacement(age, ring), l) << age << " " << ring;
  RingEntry still{};
  demo::SetRingZoom(still, 223, 335);
  // A dead wave must still fill its band, and with entries identical to the still mapping, so that
  // its cells look like calm water instead of taking stale table contents.
  for (int16_t age : {int16_t(142), int16_t(143), int16_t(150)}) {
    std::vector<RingEntry> table(demo::kRingCount);
    demo::BuildRingTable(table.data(), age);
    for (int16_t i = demo::FirstRingOfBand(age); i <= demo::LastRingOfBand(age); ++i) {
      EXPECT_EQ(demo::RingDisplacement(age, i), 0) << age << " " << i;
      EXPECT_EQ(std::memcmp(&table[size_t(i)], &still, sizeof still), 0) << age << " " << i;
    }
  }
}

TEST(DemoRipple, RingTableFillsOnlyTheBand) {
  struct Case {
    int16_t age, first, last;
  };
  // The band runs from age - 69 to age + 7, held within 0 .. 168. Age 69 is the last to start at
  // ring 0, and age 165 would reach 172 but stops at 168.
  const Case cases[] = {{0, 0, 7},      {69, 0, 76},    {70, 1, 77},
                        {100, 31, 107}, {150, 81, 157}, {165, 96, 168}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    EXPECT_EQ(demo::FirstRingOfBand(c.age), c.first);
    EXPECT_EQ(demo::LastRingOfBand(c.age), c.last);
    // Covers the whole allocation, not just the rings, so a write past the last ring shows up too.
    // The value 1 marks entries that were not written.
    std::vector<RingEntry> table(demo::kRingTableBytes / sizeof(RingEntry), RingEntry{1, 1, 1, 1});
    demo::BuildRingTable(table.data(), c.age);
    for (size_t i = 0; i < table.size(); ++i) {
      bool untouched = table[i].ubase == 1 && table[i].vstep == 1;
      EXPECT_EQ(untouched, int(i) < c.first || int(i) > c.last) << i;
    }
  }
}

TEST(DemoRipple, DistanceMapsNearACorner) {
  struct Case {
    int32_t x, y;
    int k, r;
    uint8_t distance;
  };
  // The distance is ApproxSqrt of the squared offsets, so the drop's own cell holds 8, not 0, and
  // 10 cells away gives 11. The farthest corner gives 188, which fits a byte and lies beyond the
  // last ring, 168.
  const Case cases[] = {
      {0, 0, 0, 0, 8},      {0, 0, 10, 0, 11},   {0, 0, 0, 20, 20},  {0, 0, 159, 99, 188},
      {159, 99, 0, 0, 188}, {80, 50, 80, 50, 8}, {80, 50, 0, 0, 94},
  };
  std::vector<uint8_t> map(demo::kDistanceMapBytes);
  for (const Case& c : cases) {
    demo::FillDistanceMap(map.data(), c.x, c.y);
    EXPECT_EQ(map[size_t(c.r * 160 + c.k)], c.distance)
        << "drop " << c.x << "," << c.y << " cell " << c.k << "," << c.r;
  }
}

// A 256 x 256 floor whose texels are a hash of their index, so that different
// mappings show different bytes; the still picture is all 0xEE.
struct WaterFixture {
  demo::RippleWater water;

  WaterFixture() {
    demo::MarkEmpty(water.picture);
    demo::MarkEmpty(water.baseImage);
    EXPECT_EQ(demo::AllocImage(water.picture, 256, 256), 1);
    uint8_t* texels = dos::HostPtr(water.picture.pixels);
    // Keeps the top byte of the product, where neighbouring indices differ. The last two bytes of
    // the 65536 are left alone, since floor reads from 65534 up give texel 65533.
    for (uint32_t i = 0; i < 65534; ++i) texels[i] = uint8_t((i * 2654435761u) >> 24);
    EXPECT_EQ(demo::AllocImagePixels(water.baseImage, 320, 200), 1);
    std::memset(dos::HostPtr(water.baseImage.pixels), 0xEE, 64000);
    for (FarPtr& map : water.distanceMaps) map = dos::FarAlloc(demo::kDistanceMapBytes);
    for (FarPtr& table : water.ringTables) table = dos::FarAlloc(demo::kRingTableBytes);
    demo::MarkEmpty(demo::FrameBuffer);
    EXPECT_EQ(demo::AllocImagePixels(demo::FrameBuffer, 320, 200), 1);
  }
  uint8_t* Map(int n) { return dos::HostPtr(water.distanceMaps[n]); }
  RingEntry* Rings(int n) {
    return reinterpret_cast<RingEntry*>(dos::HostPtr(water.ringTables[n]));
  }
  // The grid is 160 x 100 cells in the top left corner of a 320-byte-wide buffer, so rows are 320
  // apart here but 160 apart in the distance maps.
  uint8_t Shown(int k, int r) { return dos::HostPtr(demo::FrameBuffer.pixels)[r * 320 + k]; }
  uint8_t Texel(int32_t u, int32_t v) {
    return demo::FloorOf(water.picture).At(demo::TexelIndex(u, v));
  }
  // The colour a cell must have when a single mapping applies: u depends only on the column and v
  // only on the row.
  uint8_t Through(const RingEntry& e, int k, int r) {
    return Texel(e.ubase + k * e.ustep, e.vbase + r * e.vstep);
  }
};

TEST(DemoRipple, OverlappedCellsAverageTheTwoMappings) {
  DemoProbe probe;
  probe.Run([&] {
    WaterFixture f;
    // Left half at distance 50 from drop 1, right half far away; top half at
    // distance 60 from drop 2, bottom half far away.
    for (int r = 0; r < 100; ++r)
      for (int k = 0; k < 160; ++k) {
        f.Map(0)[r * 160 + k] = k < 80 ? 50 : 200;
        f.Map(1)[r * 160 + k] = r < 50 ? 60 : 200;
      }
    // Age 55 covers rings 0 .. 62 and age 62 covers 0 .. 69, so distances 50 and 60 are inside
    // their bands and 200 is outside both. That gives four quadrants: both waves, the first, the
    // second, none.
    const int16_t age1 = 55, age2 = 62;
    demo::RenderRipples(f.water, age1, age2, true);
    std::vector<RingEntry> rings1(demo::kRingCount), rings2(demo::kRingCount);
    demo::BuildRingTable(rings1.data(), age1);
    demo::BuildRingTable(rings2.data(), age2);
    const RingEntry& e1 = rings1[50];
    const RingEntry& e2 = rings2[60];
    int averagedDiffers = 0;
    for (int r = 0; r < 100; r += 7) {
      for (int k = 0; k < 160; k += 3) {
        SCOPED_TRACE(testing::Message() << k << "," << r);
        if (k < 80 && r < 50) {
          // Both mappings are added in full before the single shift; halving each one first could
          // lose a low bit and land on another texel.
          int32_t u = (e1.ubase + e2.ubase + k * (e1.ustep + e2.ustep)) >> 1;
          int32_t v = (e1.vbase + e2.vbase + r * (e1.vstep + e2.vstep)) >> 1;
          EXPECT_EQ(f.Shown(k, r), f.Texel(u, v));
          averagedDiffers += f.Shown(k, r) != f.Through(e1, k, r);
        } else if (k < 80) {
          EXPECT_EQ(f.Shown(k, r), f.Through(e1, k, r));
        } else if (r < 50) {
          EXPECT_EQ(f.Shown(k, r), f.Through(e2, k, r));
        } else {
          EXPECT_EQ(f.Shown(k, r), 0xEE);
        }
      }
    }
    // Of the 216 cells sampled in the overlap, more than 100 must differ from the first wave
    // alone; otherwise a renderer that ignored the second wave could pass.
    EXPECT_GT(averagedDiffers, 100);
  });
}

TEST(DemoRipple, AnAbsentSecondWaveIsNotRead) {
  DemoProbe probe;
  probe.Run([&] {
    WaterFixture f;
    std::fill_n(f.Map(0), demo::kDistanceMapBytes, uint8_t(30));
    // Read, distance 0 would be inside the band of a wave of age -5.
    std::fill_n(f.Map(1), demo::kDistanceMapBytes, uint8_t(0));
    // The second table must come through unchanged as well: with the flag false the renderer may
    // neither read that wave's map nor build its rings.
    std::vector<RingEntry> before(f.Rings(1), f.Rings(1) + demo::kRingCount);
    demo::RenderRipples(f.water, 40, -5, false);
    std::vector<RingEntry> rings1(demo::kRingCount);
    demo::BuildRingTable(rings1.data(), 40);
    for (int r = 0; r < 100; r += 9)
      for (int k = 0; k < 160; k += 5) EXPECT_EQ(f.Shown(k, r), f.Through(rings1[30], k, r));
    EXPECT_EQ(std::memcmp(before.data(), f.Rings(1), before.size() * sizeof(RingEntry)), 0);
  });
}

TEST(DemoRipple, CellsOutsideTheBandShowTheStillPicture) {
  DemoProbe probe;
  probe.Run([&] {
    WaterFixture f;
    demo::FillDistanceMap(f.Map(0), 0, 0);
    demo::RenderRipples(f.water, 150, 0, false);
    // Age 150 covers distances 81 .. 157: the corner cell (188) and the drop
    // itself (8) show the still picture.
    EXPECT_EQ(f.Shown(159, 99), 0xEE);
    // Distance 8 is below the band's first ring, 81, so the wave has already passed over the
    // drop's own cell.
    EXPECT_EQ(f.Shown(0, 0), 0xEE);
    RingEntry still{};
    demo::SetRingZoom(still, 223, 335);
    EXPECT_EQ(f.Shown(100, 0), f.Through(still, 100, 0));  // distance 100, dead wave
  });
}

TEST(DemoRipple, StillPictureAndFloorReadsPastTheStoredPixels) {
  DemoProbe probe;
  probe.Run([&] {
    WaterFixture f;
    demo::RenderBaseImage(f.water);
    RingEntry still{};
    demo::SetRingZoom(still, 223, 335);
    const uint8_t* base = dos::HostPtr(f.water.baseImage.pixels);
    EXPECT_EQ(base[0], f.Through(still, 0, 0));
    EXPECT_EQ(base[99 * 320 + 159], f.Through(still, 159, 99));
    EXPECT_EQ(base[160], 0xEE);  // right of the grid: untouched
    demo::FloorTexture floor = demo::FloorOf(f.water.picture);
    // Indices beyond the stored pixels repeat the last one, and an empty image reads as 0. For the
    // 16 x 16 image below, index 40000 is held at 255.
    EXPECT_EQ(floor.At(65534), floor.At(65533));
    EXPECT_EQ(floor.At(65535), floor.At(65533));
    demo::ImageBuffer small;
    demo::MarkEmpty(small);
    ASSERT_EQ(demo::AllocImagePixels(small, 16, 16), 1);
    dos::HostPtr(small.pixels)[255] = 77;
    EXPECT_EQ(demo::FloorOf(small).At(40000), 77);
    demo::ImageBuffer none;
    demo::MarkEmpty(none);
    EXPECT_EQ(demo::FloorOf(none).At(40000), 0);
  });
}

TEST(DemoRipple, PresentDoubledWritesEachCellAsTwoByTwoPixels) {
  DemoProbe probe;
  probe.Run([&] {
    FarPtr block = dos::FarAlloc(64000);
    uint8_t* grid = dos::HostPtr(block);
    // The i / 320 term keeps the rows apart: i * 7 alone moves on by 2240 per row, which is 192 in
    // a byte, and would repeat every fourth row.
    for (int i = 0; i < 64000; ++i) grid[i] = uint8_t(i * 7 + i / 320);
    demo::PresentDoubled(block);
    const uint8_t* screen = probe.machine().memory().At(0xA0000);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(screen[y * 320 + x], grid[(y / 2) * 320 + x / 2]) << x << "," << y;
  });
}

class RippleSceneRun : public EffectSceneRun {
 protected:
  RippleSceneRun() : EffectSceneRun("t15.dat", false) {}
  void Scene() override {
    // Set right before the scene starts, because the places of the drops are derived from this
    // count.
    demo::TickCount = ticks;
    demo::RippleScene();
  }
  // The frame timer's count when the scene starts.
  uint32_t ticks = 0;
};

TEST_F(RippleSceneRun, StopsAfter400FramesThenFades) {
  DemoProbe probe;
  EXPECT_EQ(Run(probe), 0);
  EXPECT_EQ(positionCalls, 400u);  // one look at the music per frame shown
  EXPECT_EQ(dacTables, 51);
}

TEST_F(RippleSceneRun, TheMusicCueStopsItSignedAndBeforeTheFrame) {
  // 0x11FF is one short of the cue and 0x1200 is the first position that stops the scene, so the
  // third look ends it before a third frame.
  positions = {0x0100, 0x11FF, 0x1200};
  DemoProbe probe;
  EXPECT_EQ(Run(probe), 0);
  EXPECT_EQ(positionCalls, 3u);  // two frames, then the cue
  // A position read as negative is not past the cue.
  positions = {0x8000, 0x8000, 0x1201};
  positionCalls = 0;
  DemoProbe again;
  EXPECT_EQ(Run(again), 0);
  EXPECT_EQ(positionCalls, 3u);
}

TEST_F(RippleSceneRun, EscStopsItBeforeTheMusicIsAsked) {
  tovek::MachineConfig config;
  config.keys.push_back({0, 0x1B});
  // This position would end the scene by itself, so a count of 0 reads proves that the key is
  // looked at first.
  positions = {0x1200};
  DemoProbe probe(config);
  EXPECT_EQ(Run(probe), 0);
  EXPECT_EQ(positionCalls, 0u);
  EXPECT_EQ(dacTables, 51);  // the fade still runs
}

TEST_F(RippleSceneRun, DropsFallWhereTheTimerCountSends) {
  // Two frames each, seeded from the count's low 16 bits: the same count gives
  // the same picture, another count another drop place.
  auto lastFrame = [&](uint32_t count) {
    ticks = count;
    positions = {0, 0, 0x1200};
    positionCalls = 0;
    DemoProbe probe;
    EXPECT_EQ(Run(probe), 0);
    return std::vector<uint8_t>(Screen(probe), Screen(probe) + 64000);
  };
  // 0x12345 and 0x2345 share their low 16 bits, while 0x2346 differs by a single tick. The
  // pictures are compared in video memory after the run has ended.
  std::vector<uint8_t> first = lastFrame(0x12345);
  EXPECT_EQ(lastFrame(0x2345), first);
  EXPECT_NE(lastFrame(0x2346), first);
}

TEST_F(RippleSceneRun, MissingOrDamagedPictureEndsWithItsMessage) {
  ExpectDamagedPicturesEndTheProgram();
}

}  // namespace
}  // namespace demo_test
