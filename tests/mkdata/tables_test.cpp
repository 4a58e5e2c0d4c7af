/*
 * Checks the trigonometry and shade tables against values worked out here. The trigonometry file
 * is sampled at a few known angles, while the shade file is compared with a plain search, Nearest,
 * run over the texture picture's palette. ShadeEntry is then held to the same search on a made-up
 * palette full of equal colours.
 */
#include "tools/mkdata/tables.h"

#include <gtest/gtest.h>

#include "tests/mkdata/data_set_fixture.h"

namespace mkdata {
namespace {

int16_t Value(const Bytes& file, int index) {
  return static_cast<int16_t>(file[static_cast<size_t>(2 * index)] |
                              file[static_cast<size_t>(2 * index + 1)] << 8);
}

TEST(TrigTable, HoldsCosineThenSineAtQuarterTurns) {
  const Bytes& file = DataFile("t18.dat");
  ASSERT_EQ(file.size(), 2048u);
  struct Case {
    int step, cosine, sine;
  };
  // A turn has 512 steps and 1.0 is stored as 256: step 64 is 45 degrees, and 256 * 0.7071 gives
  // 181.
  const Case cases[] = {{0, 256, 0},    {64, 181, 181}, {128, 0, 256}, {256, -256, 0},
                        {384, 0, -256}, {1, 256, 3},    {511, 256, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_EQ(Value(file, c.step), c.cosine);
    EXPECT_EQ(Value(file, 512 + c.step), c.sine);
  }
}

// The nearest-colour rule, written out again from its definition.
int Nearest(const std::array<uint8_t, 768>& palette, int level, int colour) {
  int target[3];
  for (int c = 0; c < 3; ++c) {
    const int v = palette[static_cast<size_t>(3 * colour + c)] / 4;
    // Up to level 63 the colour is scaled from black, above that it is blended towards white. With
    // v = 40, levels 63 and 64 both give 40 * 63 / 64 = 39; level 127 gives 63 for every v.
    target[c] = level <= 63 ? v * level / 64 : (64 * (level - 64) + v * (127 - level)) / 64;
  }
  int best = -1, best_distance = 1 << 30;
  for (int k = 0; k < 256; ++k) {
    int distance = 0;
    for (int c = 0; c < 3; ++c) {
      const int d = palette[static_cast<size_t>(3 * k + c)] / 4 - target[c];
      distance += d * d;
    }
    if (distance < best_distance) best = k, best_distance = distance;
  }
  return best;
}

TEST(ShadeTable, EqualsTheNearestColourOfEveryLevelOfTheTexturePalette) {
  const Bytes& file = DataFile("t22.dat");
  ASSERT_EQ(file.size(), 32768u);
  const auto& palette = Picture("t21.dat").palette;
  // The file starts at position 4: byte 0 is level 0, colour 4, and byte 32763 is level 127,
  // colour 255. The last four bytes are not compared.
  for (int k = 0; k < 32764; ++k) {
    const int position = k + 4;
    ASSERT_EQ(file[static_cast<size_t>(k)], Nearest(palette, position / 256, position % 256))
        << "byte " << k;
  }
}

TEST(ShadeTable, TiesGoToTheLowestIndexAndTheLevelsMeetAt63And64) {
  std::array<uint8_t, 768> palette{};
  for (int k = 0; k < 256; ++k) {
    // Pairs of equal colours: the first of each pair must win.
    const auto v = static_cast<uint8_t>((k / 2) * 2);
    palette[static_cast<size_t>(3 * k)] = v;
    palette[static_cast<size_t>(3 * k + 1)] = static_cast<uint8_t>(v / 2);
    palette[static_cast<size_t>(3 * k + 2)] = static_cast<uint8_t>(255 - v);
  }
  for (int colour : {0, 5, 100, 255}) {
    for (int level : {0, 1, 63, 64, 100, 127}) {
      SCOPED_TRACE(testing::Message() << "colour " << colour << " level " << level);
      EXPECT_EQ(ShadeEntry(palette, level, colour), Nearest(palette, level, colour));
    }
    EXPECT_EQ(ShadeEntry(palette, 63, colour), ShadeEntry(palette, 64, colour));
  }
  EXPECT_EQ(ShadeEntry(palette, 0, 77) % 2, 0);
}

}  // namespace
}  // namespace mkdata
