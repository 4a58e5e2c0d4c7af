#include <algorithm>
#include <cstdlib>
#include <vector>

#include "demo/fx/height_map.h"
#include "demo/fx/random_number.h"
#include "doslib/far_memory.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

TEST(DemoRandomNumber, SequencesFromTheStartSeedAndFromASeed) {
  struct Case {
    const char* what;
    int seed;  // -1: as the program starts
    std::vector<uint16_t> values;
  };
  // seed * 015A4E35h + 1, bits 16..30: from 1 the first seed is 015A4E36h.
  const Case cases[] = {
      {"start seed 1", -1, {346, 130, 10982, 1090, 11656, 7117}},
      {"seeded with 1", 1, {346, 130, 10982}},
      {"seeded with 1234h", 0x1234, {8151, 11177, 8835}},
  };
  // Two probes in one process: the second starts from seed 1 again although
  // the first drew numbers.
  for (int run = 0; run < 2; ++run) {
    DemoProbe probe;
    probe.Run([&] {
      for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.seed >= 0) demo::SeedRandom(uint16_t(c.seed));
        std::vector<uint16_t> drawn;
        for (size_t i = 0; i < c.values.size(); ++i) drawn.push_back(demo::RandomNumber());
        EXPECT_EQ(drawn, c.values);
      }
    });
  }
}

TEST(DemoRandomNumber, ResultsStayWithinFifteenBits) {
  demo::SeedRandom(0xFFFF);
  uint16_t highest = 0;
  for (int i = 0; i < 100000; ++i) highest = std::max(highest, demo::RandomNumber());
  EXPECT_LE(highest, 32767);
  EXPECT_GT(highest, 32000);
  demo::ResetRandom();
}

TEST(DemoHeightMap, CellIndicesWrapAndTheLastTwoFoldOntoTheCellBefore) {
  struct Case {
    uint16_t x, y, index, stored;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {256, 0, 0, 0},
      {0, 256, 0, 0},
      {256, 256, 0, 0},
      {3, 2, 515, 515},
      {0xFFFF, 0, 255, 255},
      {253, 255, 65533, 65533},
      {254, 255, 65534, 65533},
      {255, 255, 65535, 65533},
      {128, 256 + 1, 384, 384},
      {255, 0xFFFF, 65535, 65533},  // row -1 is row 255
  };
  for (const Case& c : cases) {
    EXPECT_EQ(demo::CellIndex(c.x, c.y, 256), c.index) << c.x << ", " << c.y;
    EXPECT_EQ(demo::StoredCell(c.index), c.stored) << c.x << ", " << c.y;
  }
}

TEST(DemoHeightMap, FractalValueIsTheMeanPlusAnOffsetHeldToTwoUpTo250) {
  struct Case {
    uint16_t seed;  // the next RandomNumber after it
    int16_t sum, d, k;
    uint8_t value;
  };
  // The first draw after seed 1 is 346, after seed 1234h 8151.
  const Case cases[] = {
      // r = 346: u = floor(346 * 40 / 32768) = 0, (400 + 20) / 4 = 105
      {1, 400, 4, 4, 105},
      // u = floor(346 * 5120 / 32768) = 54: (0 + 2560 - 54) / 2 saturates
      {1, 0, 512, 2, 250},
      // r = 8151: u = floor(8151 * 80 / 32768) = 19, (300 + 40 - 19) / 2 = 160 (160.5)
      {0x1234, 300, 8, 2, 160},
      // (4 + 40 - 19) / 4 = 6 (6.25)
      {0x1234, 4, 8, 4, 6},
      // (-60 + 40 - 19) / 2 = -19, held at 2
      {0x1234, -60, 8, 2, 2},
  };
  for (const Case& c : cases) {
    demo::SeedRandom(c.seed);
    EXPECT_EQ(demo::FractalValue(c.sum, c.d, c.k), c.value)
        << "seed " << c.seed << " sum " << c.sum << " d " << c.d << " k " << c.k;
  }
  demo::ResetRandom();
}

// A map built from the start seed, with optional presets.
struct Preset {
  uint16_t x, y;
  uint8_t value;
};

std::vector<uint8_t> BuildMap(std::initializer_list<Preset> presets = {}) {
  std::vector<uint8_t> cells;
  DemoProbe probe;
  probe.Run([&] {
    demo::ImageBuffer map;
    demo::MarkEmpty(map);
    demo::AllocHeightMap(map);
    uint8_t* p = dos::HostPtr(map.pixels);
    EXPECT_EQ(std::count(p, p + 65534, 0), 65534);
    for (const Preset& preset : presets)
      p[demo::StoredCell(demo::CellIndex(preset.x, preset.y, 256))] = preset.value;
    demo::FractalSubdivide(0, 0, 256, 256, map);
    cells.assign(p, p + 65534);
    demo::FreeImage(map);
  });
  return cells;
}

uint8_t Cell(const std::vector<uint8_t>& cells, int x, int y) {
  return cells[demo::StoredCell(demo::CellIndex(uint16_t(x), uint16_t(y), 256))];
}

TEST(DemoHeightMap, BuiltFromTheStartSeedTheSameEveryTimeWithCellsTwoUpTo250) {
  std::vector<uint8_t> first = BuildMap();
  EXPECT_EQ(BuildMap(), first);
  EXPECT_EQ(first[0], 0);  // only ever a corner
  std::vector<uint8_t> rest(first.begin() + 1, first.end());
  EXPECT_EQ(*std::min_element(rest.begin(), rest.end()), 2);
  EXPECT_EQ(*std::max_element(rest.begin(), rest.end()), 250);

  // The order of the draws: the top edge takes 346 and the left edge 130 (both
  // saturate at 250); the right and bottom midpoints are those two again across
  // the wrap, so they draw nothing, and the centre takes 10982:
  // (0 + 2560 - floor(10982 * 5120 / 32768)) / 4 = (2560 - 1715) / 4 = 211.
  EXPECT_EQ(Cell(first, 128, 0), 250);
  EXPECT_EQ(Cell(first, 0, 128), 250);
  EXPECT_EQ(Cell(first, 128, 128), 211);
  // Further along the recursion, down to the last two cells' write onto 65533.
  EXPECT_EQ(Cell(first, 100, 37), 206);
  EXPECT_EQ(Cell(first, 255, 254), 7);
  EXPECT_EQ(Cell(first, 253, 255), 10);

  // A preset corner stays.
  EXPECT_EQ(BuildMap({{0, 0, 77}})[0], 77);
}

TEST(DemoHeightMap, PresetEdgeMidpointsStayAndPresetCentresAreOverwritten) {
  struct Case {
    uint16_t x, y;
    bool kept;
  };
  // A centre has both coordinates on the same level (same lowest set bit); an
  // edge midpoint has one coordinate on a coarser line than the other.
  const Case cases[] = {{0, 10, true}, {3, 2, true},  {128, 0, true},   {128, 128, false},
                        {6, 2, false}, {5, 3, false}, {255, 254, true}, {253, 255, false}};
  const std::vector<uint8_t> plain = BuildMap();
  for (const Case& c : cases) {
    std::vector<uint8_t> cells = BuildMap({{c.x, c.y, 255}});
    uint8_t value = Cell(cells, c.x, c.y);
    if (c.kept) {
      EXPECT_EQ(value, 255) << c.x << ", " << c.y;
      EXPECT_NE(cells, plain) << "one draw fewer changes the map after it";
    } else {
      EXPECT_LE(value, 250) << c.x << ", " << c.y;
    }
  }
}

TEST(DemoHeightMap, TheWrappedBordersAreNoRougherThanTheInside) {
  // Rows 255 and 0 (and columns 255 and 0) are neighbours built by the same
  // subdivision as any two neighbours inside; a map that did not wrap would
  // put unrelated values side by side there (differences of about 80 on
  // average). So the seam's largest step stays within the inside's largest and
  // its mean step within a quarter of the inside's mean. The two cells that
  // are not stored are left out.
  const std::vector<uint8_t> cells = BuildMap();
  auto step = [&](int xa, int ya, int xb, int yb) {
    return std::abs(Cell(cells, xa, ya) - Cell(cells, xb, yb));
  };
  auto stored = [](int x, int y) { return y < 255 || x < 254; };
  int seamMax = 0, insideMax = 0;
  double seamSum = 0, insideSum = 0;
  int seamCount = 0, insideCount = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      if (!stored(x, y)) continue;
      for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
        int nx = (x + dx) & 255, ny = (y + dy) & 255;
        if (!stored(nx, ny) || (nx == 0 && ny == 0) || (x == 0 && y == 0)) continue;
        int s = step(x, y, nx, ny);
        if (nx < x || ny < y) {
          seamMax = std::max(seamMax, s), seamSum += s, ++seamCount;
        } else {
          insideMax = std::max(insideMax, s), insideSum += s, ++insideCount;
        }
      }
    }
  ASSERT_GT(seamCount, 500);
  EXPECT_LE(seamMax, insideMax);
  EXPECT_LE(seamSum / seamCount, 1.25 * insideSum / insideCount);
}

TEST(DemoHeightMap, NoMemoryForTheMapEndsWithItsMessage) {
  DemoProbe probe;
  int code = probe.RunUntilExit([&] {
    while (dos::FarMaxAvail() >= 65536) dos::FarAlloc(32768);
    demo::ImageBuffer map;
    demo::MarkEmpty(map);
    demo::AllocHeightMap(map);
  });
  EXPECT_EQ(code, 255);
  EXPECT_NE(probe.console.find("No hay memoria suficiente\r\n"), std::string::npos);
}

}  // namespace
}  // namespace demo_test
