// The opening's pieces one by one: the panel copy and its clipping, the shift
// table, the map's smoothing, the colour phases and the window's render.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "demo/fx/draw_image.h"
#include "demo/fx/height_map.h"
#include "demo/fx/opening_map.h"
#include "demo/fx/opening_palette.h"
#include "demo/fx/opening_render.h"
#include "demo/fx/shift_table.h"
#include "demo/gfx/screen.h"
#include "doslib/far_memory.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

struct DrawCase {
  const char* what;
  int16_t x, y;
  uint16_t width, height;
  // The screen rectangle that changes and the image pixel at its top left.
  int x0, y0, x1, y1, imageColumn, imageRow;
  int lastRowBytes = -1;  // bytes of the rectangle's last row, when shorter
};

TEST(DemoDrawImage, CopiesRowsClippedToTheSurfaceAndToTheStoredBlock) {
  const DrawCase cases[] = {
      {"in place", 0, 0, 32, 200, 0, 0, 32, 200, 0, 0},
      {"right panel", 288, 0, 32, 200, 288, 0, 320, 200, 0, 0},
      {"rising: only the first row shows", 0, 199, 32, 200, 0, 199, 32, 200, 0, 0},
      {"falling: only the last row shows", 288, -199, 32, 200, 288, 0, 320, 1, 0, 199},
      {"halfway up", 0, 100, 32, 200, 0, 100, 32, 200, 0, 0},
      {"halfway down", 288, -100, 32, 200, 288, 0, 320, 100, 0, 100},
      {"cut at the right edge", 300, 10, 32, 20, 300, 10, 320, 30, 0, 0},
      {"cut at the bottom", 5, 190, 8, 20, 5, 190, 13, 200, 0, 0},
      {"taller than the screen", 40, -50, 16, 300, 40, 0, 56, 200, 0, 50},
      {"left of the surface", -10, 3, 32, 4, 0, 3, 22, 7, 10, 0},
      {"at column 320", 320, 0, 32, 200, 0, 0, 0, 0, 0, 0},
      {"far right", 1000, 0, 32, 200, 0, 0, 0, 0, 0, 0},
      {"all rows above", 0, -200, 32, 200, 0, 0, 0, 0, 0, 0},
      {"below the surface", 0, 200, 32, 200, 0, 0, 0, 0, 0, 0},
      // 320 x 250 would be 80000 bytes; the block stores 65534, rows 0..203
      // and 254 bytes of row 204, which lands on screen row 154.
      {"past the stored block", 0, -50, 320, 250, 0, 0, 320, 155, 0, 50, 254},
  };
  DemoProbe probe;
  probe.Run([&] {
    FarPtr surface = dos::FarAlloc(65536);
    demo::SetDrawSurface(surface);
    uint8_t* screen = dos::HostPtr(surface);
    for (const DrawCase& c : cases) {
      SCOPED_TRACE(c.what);
      demo::ImageBuffer image;
      demo::MarkEmpty(image);
      ASSERT_EQ(demo::AllocImagePixels(image, c.width, c.height), 1);
      const int stored = demo::ImageBlockBytes(c.width, c.height);
      uint8_t* pixels = dos::HostPtr(image.pixels);
      for (int i = 0; i < stored; ++i) pixels[i] = uint8_t(1 + (i % 239));
      std::memset(screen, 0xEE, 65536);
      demo::DrawImage(c.x, c.y, image);
      int wrong = 0;
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
          bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
          if (inside && y == c.y1 - 1 && c.lastRowBytes >= 0) inside = x < c.x0 + c.lastRowBytes;
          int from = (y - c.y0 + c.imageRow) * c.width + (x - c.x0 + c.imageColumn);
          uint8_t expected = inside ? pixels[from] : 0xEE;
          wrong += screen[y * 320 + x] != expected;
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(screen[64000], 0xEE);
      demo::FreeImage(image);
    }
  });
}

TEST(DemoShiftTable, FloorOfTheProductInsideAndSixteenBitsOutside) {
  int8_t table[demo::kShiftTableEntries];
  for (int16_t strength : {int16_t(110), int16_t(109), int16_t(78), int16_t(46), int16_t(15)}) {
    demo::BuildShiftTable(table, strength);
    for (int k = -234; k <= 234; ++k)
      ASSERT_EQ(table[k + 512], int(std::floor(k * strength / 256.0)))
          << "k " << k << " D " << strength;
  }
  struct Case {
    int16_t strength;
    int k;
    int entry;
  };
  // k * D formed in 16 bits: -512 * 110 = -56320 is 9216, 511 * 110 = 56210 is
  // -9326; shifted right arithmetically by 8 they give 36 and -37.
  const Case outside[] = {{110, -512, 36},  {110, 511, -37}, {110, 297, 127},
                          {110, 298, -128}, {15, -512, -30}, {15, 511, 29}};
  for (const Case& c : outside) {
    demo::BuildShiftTable(table, c.strength);
    EXPECT_EQ(table[c.k + 512], c.entry) << "k " << c.k << " D " << c.strength;
  }
}

TEST(DemoOpeningMap, SmoothingRunsInPlaceColumnByColumn) {
  // One cell of 250 at (10, 10): each cell takes 80/256 of itself, of the cell
  // three rows down and two columns left (already smoothed, an earlier
  // column) and of the cell two rows up and four columns right (not yet).
  std::vector<uint8_t> cells(65534, 0);
  cells[10 + 256 * 10] = 250;
  demo::SmoothOpeningMap(cells.data());
  struct Cell {
    int x, y, value;
  };
  const Cell expected[] = {{10, 10, 78}, {6, 12, 78}, {12, 7, 24}, {8, 9, 24},
                           {14, 4, 7},   {10, 6, 7},  {16, 1, 2},  {12, 3, 2}};
  int nonZero = 0;
  for (uint8_t v : cells) nonZero += v != 0;
  EXPECT_EQ(nonZero, int(std::size(expected)));
  for (const Cell& c : expected)
    EXPECT_EQ(cells[size_t(c.x + 256 * c.y)], c.value) << c.x << ", " << c.y;

  // The highest value: 3 x 250 x 80 >> 8.
  std::vector<uint8_t> full(65534, 250);
  demo::SmoothOpeningMap(full.data());
  EXPECT_EQ(full[0], 234);
  EXPECT_EQ(*std::max_element(full.begin(), full.end()), 234);
}

TEST(DemoOpeningMap, TheSceneMapLiesInZeroTo234AndIsTheSameEveryRun) {
  std::vector<uint8_t> first;
  for (int run = 0; run < 2; ++run) {
    DemoProbe probe;
    probe.Run([&] {
      demo::ImageBuffer map;
      demo::MarkEmpty(map);
      demo::BuildOpeningMap(map);
      const uint8_t* p = dos::HostPtr(map.pixels);
      std::vector<uint8_t> cells(p, p + 65534);
      // Within 0 .. 234; this map from the start seed spans 1 .. 231.
      EXPECT_EQ(*std::max_element(cells.begin(), cells.end()), 231);
      EXPECT_EQ(*std::min_element(cells.begin(), cells.end()), 1);
      if (run == 0)
        first = cells;
      else
        EXPECT_EQ(cells, first);
      demo::FreeImage(map);
    });
  }
}

// One component triple.
struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

Rgb Entry(const uint8_t* table, int c) {
  return {table[3 * c], table[3 * c + 1], table[3 * c + 2]};
}

TEST(DemoOpeningPalette, FourPhasesFromTheTableAndBlackAtTheLastStep) {
  uint8_t picture[768];
  for (int i = 0; i < 768; ++i) picture[i] = uint8_t((i * 7) % 64);
  auto set = [&](int c, Rgb v) {
    picture[3 * c] = uint8_t(v.r), picture[3 * c + 1] = uint8_t(v.g),
                picture[3 * c + 2] = uint8_t(v.b);
  };
  set(0, {8, 16, 32});
  set(3, {1, 2, 3});
  set(5, {2, 4, 40});
  set(20, {63, 63, 63});
  set(100, {60, 30, 0});
  uint8_t working[768];
  std::memcpy(working, picture, 768);

  struct Check {
    uint16_t t;
    int entry;
    Rgb value;
  };
  const Check checks[] = {
      // from entry 0: (P0 (63 - t) + Pc t) >> 6; 0..9 are the panels' colours
      {0, 100, {7, 15, 31}},
      {0, 3, {1, 2, 3}},
      {32, 100, {33, 22, 15}},
      {63, 20, {62, 62, 62}},
      // towards entry 5 from 64 up: (Pc (128 - u) + P5 u) >> 7
      {64, 100, {60, 30, 0}},
      {64, 20, {62, 62, 62}},  // 10..63 keep their value of t = 63
      {191, 100, {2, 4, 39}},
      {191, 20, {62, 62, 62}},
      {191, 3, {1, 2, 3}},
      {255, 100, {2, 4, 39}},  // nothing changes from 192 on
      // to black: 64..255 become P5 first, then (Pc (63 - v)) >> 6 for all
      {256, 100, {1, 3, 39}},
      {256, 20, {62, 62, 62}},
      {256, 3, {0, 1, 2}},
      {300, 5, {0, 1, 11}},
  };
  size_t next = 0;
  int written = 0;
  for (uint16_t t = 0; t < demo::kOpeningFrames; ++t) {
    uint8_t before[768];
    std::memcpy(before, working, 768);
    bool write = demo::OpeningPaletteStep(t, picture, working);
    written += write;
    EXPECT_EQ(write, t < 192 || t >= 256) << t;
    if (!write) {
      EXPECT_EQ(std::memcmp(before, working, 768), 0) << t;
    }
    for (; next < std::size(checks) && checks[next].t == t; ++next)
      EXPECT_EQ(Entry(working, checks[next].entry), checks[next].value)
          << "t " << t << " entry " << checks[next].entry;
  }
  EXPECT_EQ(next, std::size(checks));
  EXPECT_EQ(written, 256);
  EXPECT_EQ(std::count(working, working + 768, 0), 768);
  EXPECT_EQ(Entry(picture, 100), (Rgb{2, 4, 40}));  // the picture's own table took P5
}

TEST(DemoOpeningPalette, DistortionCalmsFrom110To15AndThenStays) {
  const std::pair<uint16_t, int16_t> cases[] = {{0, 110}, {1, 110},  {2, 109}, {63, 79},
                                                {64, 78}, {191, 15}, {192, 0}, {319, 0}};
  for (auto [t, strength] : cases) EXPECT_EQ(demo::OpeningDistortion(t), strength) << t;
}

// A map, a table and a picture for the render, on the host.
struct RenderFixture {
  // The 65534 stored cells and two more past them, which no read may reach.
  std::vector<uint8_t> map = std::vector<uint8_t>(65536, 0);
  int8_t shift[demo::kShiftTableEntries];
  std::vector<uint8_t> picture = std::vector<uint8_t>(65536);
  std::vector<uint8_t> surface = std::vector<uint8_t>(64000, 0xEE);
  explicit RenderFixture(int16_t strength = 110) {
    demo::BuildShiftTable(shift, strength);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 7 % 251);
  }
  void Render(int16_t sine, int16_t cosine, int32_t storedPictureBytes = 65534) {
    demo::OpeningSources sources = demo::PictureSources(picture.data(), storedPictureBytes);
    sources.map = map.data();
    sources.shiftTable = shift;
    demo::RenderOpeningWindow(sources, sine, cosine, surface.data());
  }
  uint8_t Pixel(int r, int q) const { return surface[size_t(r * 320 + 32 + q)]; }
};

TEST(DemoOpeningRender, DisplacementsFromTheThreeOffsetsWrapAcrossThePicture) {
  struct Case {
    const char* what;
    int16_t sine, cosine;
    // map cells set before the render
    std::vector<std::pair<uint16_t, uint8_t>> cells;
    int r, q;
    uint16_t pictureIndex;
  };
  // With D = 110, ShiftTable[k] = floor(110 k / 256): 46 gives 19, -46 gives
  // -20, -1 gives -1, -3 gives -2, -7 gives -4. dy = ShiftTable[e - b], dx =
  // ShiftTable[a - e]; the offsets are oA = 256 c + s, oB = 257 s,
  // oC = 256 (128 - c) + 128.
  const Case cases[] = {
      {"no displacement", 0, 256, {}, 7, 9, 7 * 256 + 9},
      // s = 0, c = 256: oA = oB = 0, oC = 32896
      {"down and left", 0, 256, {{0, 100}, {32896, 146}}, 0, 0, uint16_t(19 * 256 - 20)},
      {"up across the top", 0, 256, {{0, 100}, {32896, 54}}, 0, 0, uint16_t(-20 * 256 + 19)},
      {"a row further",
       0,
       256,
       {{256 + 3, 100}, {32896 + 256 + 3, 146}},
       1,
       3,
       uint16_t(20 * 256 + 3 - 20)},
      // s = 1, c = 0: oA = 1, oB = 257, oC = 32896
      {"-1 reads the last stored byte", 1, 0, {{1, 99}, {257, 100}, {32896, 100}}, 0, 0, 65533},
      {"-2 too", 1, 0, {{1, 97}, {257, 100}, {32896, 100}}, 0, 0, 65533},
      {"-4 is stored", 1, 0, {{1, 93}, {257, 100}, {32896, 100}}, 0, 0, 65532},
      // map offsets wrap: oA = 256 * 255 + 10 reaches cell 10 of row 0 from row 1
      {"offsets wrap", 10, 255, {{10, 46}}, 1, 0, 256 + 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenderFixture f;
    for (auto [cell, value] : c.cells) f.map[cell] = value;
    f.Render(c.sine, c.cosine);
    EXPECT_EQ(f.Pixel(c.r, c.q), f.picture[c.pictureIndex]);
  }
}

TEST(DemoOpeningRender, WritesOnlyTheWindowAndReadsOnlyTheStoredPicture) {
  // Any map, any frame: the render stores 256 x 200 pixels between the panels
  // and fetches nothing past the stored pixels, whatever the picture's size;
  // past them it reads the last stored byte, and an empty block reads 0.
  std::mt19937 random(11);
  for (int32_t stored : {65534, 64000, 6400, 257, 1, 0}) {
    SCOPED_TRACE(stored);
    RenderFixture f;
    for (uint8_t& cell : f.map) cell = uint8_t(random() % 235);
    for (int i = 0; i < 65536; ++i)
      f.picture[size_t(i)] = i < stored ? uint8_t(i % 200) : uint8_t(0xFF);
    std::vector<bool> seen(256, false);
    for (int t : {0, 100, 200, 311}) {
      f.Render(int16_t(256 * std::sin(t * M_PI / 256)), int16_t(256 * std::cos(t * M_PI / 256)),
               stored);
      for (int r = 0; r < 200; ++r)
        for (int x = 0; x < 320; ++x) {
          uint8_t p = f.surface[size_t(r * 320 + x)];
          if (x < 32 || x >= 288) {
            ASSERT_EQ(p, 0xEE) << "panel column " << x;
          } else {
            ASSERT_NE(p, 0xFF) << "a read past the stored pixels";
            seen[p] = true;
          }
        }
    }
    if (stored == 0) {
      EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 1);
    } else {
      EXPECT_TRUE(seen[size_t((stored - 1) % 200)]) << "the last byte stands in";
    }
  }
}

TEST(DemoOpeningRender, EveryPixelAsTheSixteenBitIndicesGiveIt) {
  // The map runs of a row that reach the map's end wrap to its start and read
  // the two missing cells as cell 65533; every other row reads its runs
  // straight. Both must give what the per-pixel index arithmetic gives.
  struct Case {
    const char* what;
    int16_t sine, cosine;
  };
  const Case cases[] = {
      // row 100's run of oA starts at oA + 25600
      {"row 100's run of oA ends on the last stored cell", 254, 154},
      {"row 100's run of oA reaches the missing cells", 255, 154},
      {"row 100's run of oA starts on a missing cell", 255, 155},
      {"row 100's run of oC wraps to the map's start", 0, -27},
      {"row 0's run of oB starts on a missing cell", 255, 0},
      {"negative sine and cosine", -181, -181},
      {"a frame of the scene", 98, 236},
  };
  std::mt19937 random(5);
  RenderFixture f;
  for (uint8_t& cell : f.map) cell = uint8_t(random() % 235);
  f.map[65534] = 250;
  f.map[65535] = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.Render(c.sine, c.cosine);
    const unsigned oA = unsigned(256 * c.cosine + c.sine) & 0xFFFF;
    const unsigned oB = unsigned(257 * c.sine) & 0xFFFF;
    const unsigned oC = unsigned(256 * (128 - c.cosine) + 128) & 0xFFFF;
    auto cell = [&](unsigned index) { return int(f.map[std::min(index & 0xFFFF, 65533u)]); };
    for (int r = 0; r < 200; ++r)
      for (int q = 0; q < 256; ++q) {
        const unsigned n = unsigned(256 * r + q);
        const int a = cell(oA + n), b = cell(oB + n), e = cell(oC + n);
        const int dy = f.shift[e - b + 512], dx = f.shift[a - e + 512];
        const unsigned at = std::min(unsigned((r + dy) * 256 + q + dx) & 0xFFFF, 65533u);
        ASSERT_EQ(f.Pixel(r, q), f.picture[at]) << "row " << r << " column " << q;
      }
  }
}

}  // namespace
}  // namespace demo_test
