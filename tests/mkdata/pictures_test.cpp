// The palette layouts the scenes rely on: pictures shown under another
// picture's palette, partly faded palettes, and lighting ramps at the bases the
// meshes index.
#include <gtest/gtest.h>

#include <string>

#include "tests/mkdata/data_set_fixture.h"
#include "tools/mkdata/colour_plan.h"

namespace mkdata {
namespace {

int Component(const Image& image, int entry, int c) {
  return image.palette[static_cast<size_t>(3 * entry + c)] >> 2;  // as the DAC shows it
}

// Every component non-decreasing from first to last and the last visibly
// brighter than the first: a ramp that the light can climb.
::testing::AssertionResult RisesFromDarkToBright(const Image& image, int first, int count) {
  for (int e = first + 1; e < first + count; ++e) {
    for (int c = 0; c < 3; ++c) {
      if (Component(image, e, c) < Component(image, e - 1, c)) {
        return ::testing::AssertionFailure() << "entry " << e << " is darker than entry " << e - 1;
      }
    }
  }
  int rise = 0;
  for (int c = 0; c < 3; ++c)
    rise += Component(image, first + count - 1, c) - Component(image, first, c);
  if (rise < 60) return ::testing::AssertionFailure() << "ramp at " << first << " barely brightens";
  return ::testing::AssertionSuccess();
}

TEST(Pictures, SizesAreThoseTheScenesRead) {
  struct Case {
    const char* name;
    int width, height;
  };
  const Case cases[] = {{"t00.dat", 320, 200}, {"t05.dat", 320, 200}, {"t10.dat", 320, 200},
                        {"t11.dat", 320, 200}, {"t13.dat", 32, 200},  {"t14.dat", 256, 256},
                        {"t15.dat", 256, 256}, {"t16.dat", 320, 200}, {"t17.dat", 320, 200},
                        {"t19.dat", 320, 200}, {"t21.dat", 256, 256}, {"t23.dat", 320, 200}};
  for (const Case& c : cases) {
    const Image& image = Picture(c.name);
    EXPECT_EQ(image.width, c.width) << c.name;
    EXPECT_EQ(image.height, c.height) << c.name;
    EXPECT_EQ(image.pixels.size(), size_t(c.width) * size_t(c.height)) << c.name;
  }
}

TEST(Pictures, OpeningPanelAndPictureShareTheTenPanelColours) {
  const Image& panel = Picture("t13.dat");
  const Image& picture = Picture("t14.dat");
  for (uint8_t p : panel.pixels) ASSERT_LT(p, 10);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(picture.palette[size_t(i)], panel.palette[size_t(i)]) << i;
  // Pixels with panel colours would show before the picture fades in.
  for (uint8_t p : picture.pixels) ASSERT_GE(p, 10);
  // The logo stays lit while 64-255 sink into entry 5: both ranges are used.
  int logo = 0;
  for (uint8_t p : picture.pixels) logo += p < 64;
  EXPECT_GT(logo, 500);
  EXPECT_LT(logo, 65536 / 4);
}

TEST(Pictures, LightingRampsSitAtThePlannedBases) {
  for (int base : plan::kFlyingRampBases) {
    EXPECT_TRUE(RisesFromDarkToBright(Picture("t11.dat"), base, plan::kFlyingShades));
  }
  for (int base : plan::kFirstAnimatedRampBases) {
    EXPECT_TRUE(RisesFromDarkToBright(Picture("t19.dat"), base, plan::kFirstAnimatedShades));
  }
  EXPECT_TRUE(RisesFromDarkToBright(Picture("t23.dat"), plan::kSecondAnimatedRampBase,
                                    plan::kSecondAnimatedShades));
}

TEST(Pictures, BackdropsLeaveTheRampsToTheObjects) {
  struct Case {
    const char* name;
    int first, count;
  };
  const int flying_end = plan::kFlyingRampBases[4] + plan::kFlyingShades;
  const int first_end = plan::kFirstAnimatedRampBases[3] + plan::kFirstAnimatedShades;
  const Case cases[] = {
      {"t11.dat", plan::kFlyingRampBases[0], flying_end - plan::kFlyingRampBases[0]},
      {"t19.dat", plan::kFirstAnimatedRampBases[0], first_end - plan::kFirstAnimatedRampBases[0]},
      {"t23.dat", plan::kSecondAnimatedRampBase, plan::kSecondAnimatedShades}};
  for (const Case& c : cases) {
    for (uint8_t p : Picture(c.name).pixels) {
      ASSERT_FALSE(p >= c.first && p < c.first + c.count)
          << c.name << " uses ramp entry " << int(p);
    }
  }
}

TEST(Pictures, LandscapeSkyAndWaterBrightenAlongOneGradient) {
  const Image& landscape = Picture("t17.dat");
  EXPECT_TRUE(RisesFromDarkToBright(landscape, 0, 128));
  auto brightness = [&](int e) {
    return Component(landscape, e, 0) + Component(landscape, e, 1) + Component(landscape, e, 2);
  };
  // Land: far and shadowed (128) dark, near and high (255) bright.
  EXPECT_LT(brightness(128), 30);
  EXPECT_GT(brightness(255), 170);
  EXPECT_LT(brightness(128), brightness(192));
  EXPECT_LT(brightness(192), brightness(255));
}

TEST(Pictures, TorusTexturePaletteReachesBlackAndNearWhite) {
  // The shade table can only pick colours the palette has: it must reach from
  // black (light 0) to near white (highlights).
  const Image& texture = Picture("t21.dat");
  int darkest = 999, brightest = 0;
  for (int e = 0; e < 256; ++e) {
    const int sum = Component(texture, e, 0) + Component(texture, e, 1) + Component(texture, e, 2);
    darkest = std::min(darkest, sum);
    brightest = std::max(brightest, sum);
  }
  EXPECT_EQ(darkest, 0);
  EXPECT_GT(brightest, 170);
}

TEST(Pictures, ClosingPictureHasNoFlatBlack) {
  // It holds one sixteenth lighter than its palette; its blacks are deep colours.
  const Image& closing = Picture("t10.dat");
  for (uint8_t p : closing.pixels) {
    const int sum = Component(closing, p, 0) + Component(closing, p, 1) + Component(closing, p, 2);
    ASSERT_GT(sum, 6) << "entry " << int(p);
  }
}

}  // namespace
}  // namespace mkdata
