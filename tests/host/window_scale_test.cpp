#include "host/window/window_scale.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

TEST(WindowScale, TheWholeFactorStepTakesTheLargestFactorEachSideHolds) {
  struct Case {
    int sourceWidth, sourceHeight, targetWidth, targetHeight;
    int width, height;
  } cases[] = {
      {320, 200, 960, 720, 960, 600},      // 3 x 3, the rest (1.2) filtered down
      {320, 200, 640, 480, 640, 400},      // 2 x 2
      {320, 200, 1000, 750, 960, 600},     // 3 x 3 of a 3.125 x 3.75 area
      {320, 200, 1280, 960, 1280, 800},    // 4 x 4
      {640, 400, 960, 720, 640, 400},      // text at 1 x 1
      {640, 400, 1920, 1440, 1920, 1200},  // text at 3 x 3
      {320, 200, 300, 225, 320, 200},      // smaller than the picture: never below 1
  };
  for (const Case& c : cases) {
    ScaledSize size = WholeFactorSize(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight);
    EXPECT_EQ(size.width, c.width) << c.targetWidth << "x" << c.targetHeight;
    EXPECT_EQ(size.height, c.height) << c.targetWidth << "x" << c.targetHeight;
  }
  EXPECT_EQ(ParseWindowScale("sharp"), WindowScale::kSharp);
  EXPECT_EQ(ParseWindowScale("nearest"), WindowScale::kNearest);
  EXPECT_EQ(ParseWindowScale("smooth"), WindowScale::kSmooth);
  EXPECT_EQ(ParseWindowScale("linear"), std::nullopt);
}

}  // namespace
}  // namespace tovek
