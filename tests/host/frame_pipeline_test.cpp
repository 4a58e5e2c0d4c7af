#include "host/video/frame_pipeline.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/files/png_file.h"
#include "host/files/screenshots.h"
#include "host/video/frame_image.h"
#include "tests/host/run_tovek.h"

namespace tovek {
namespace {

// Every index in use, with a palette where each component varies on its own.
VideoFrame BusyGraphics() {
  VideoFrame f;
  f.mode = VideoMode::kGraphics;
  for (int i = 0; i < 256; ++i) {
    f.dac[size_t(i * 3)] = uint8_t((i * 7) & 63);
    f.dac[size_t(i * 3 + 1)] = uint8_t((i * 13 + 5) & 63);
    f.dac[size_t(i * 3 + 2)] = uint8_t(63 - (i & 63));
  }
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      f.pixels[size_t(y * 320 + x)] = uint8_t(x * 3 + y * 5 + (x * y >> 6));
  return f;
}

// Every character and attribute over the same palette.
VideoFrame BusyText() {
  VideoFrame f = BusyGraphics();
  f.mode = VideoMode::kText;
  for (size_t i = 0; i < 2000; ++i) {
    f.text[i * 2] = uint8_t(i * 7 + 3);
    f.text[i * 2 + 1] = uint8_t(i * 11);
  }
  return f;
}

uint64_t Fnv1a(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

TEST(FramePipeline, ScreenshotFilesKeepTheirBytes) {
  // The hashes of the PNG files that the per-pixel conversion wrote before the
  // palette tables: the same refresh must give the same file.
  std::string error;
  auto font = LoadConsoleFont(kDefaultConsoleFont, error);
  ASSERT_TRUE(font) << error;
  auto dir = std::filesystem::temp_directory_path() / ("tovek-gold-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    VideoFrame frame;
    uint64_t hash;
  } cases[] = {{BusyGraphics(), 0x2d377ca9c72d3e30ull}, {BusyText(), 0x79ca284560fceeffull}};
  for (const Case& c : cases) {
    const std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(WritePng(path, ScreenshotImage(c.frame, &*font), error)) << error;
    EXPECT_EQ(Fnv1a(test::Slurp(path)), c.hash)
        << (c.frame.mode == VideoMode::kText ? "text" : "graphics");
  }
  std::filesystem::remove_all(dir);
}

TEST(FramePipeline, ARefreshThatShowsTheSameIsToldApart) {
  FramePipeline pipeline(nullptr);
  VideoFrame f = BusyGraphics();
  ASSERT_TRUE(pipeline.Take(f));
  struct Case {
    const char* what;
    void (*change)(VideoFrame&);
    bool changed;
  } cases[] = {
      {"nothing", [](VideoFrame&) {}, false},
      {"time and number only", [](VideoFrame& v) { v.time += 14'268'128, ++v.number; }, false},
      {"text memory in graphics mode", [](VideoFrame& v) { v.text[10] ^= 1; }, false},
      {"one pixel", [](VideoFrame& v) { v.pixels[63999] ^= 1; }, true},
      {"one DAC component", [](VideoFrame& v) { v.dac[767] ^= 1; }, true},
      {"the mode", [](VideoFrame& v) { v.mode = VideoMode::kText; }, true},
  };
  for (const Case& c : cases) {
    VideoFrame next = f;
    c.change(next);
    EXPECT_EQ(pipeline.Take(next), c.changed) << c.what;
    pipeline.Take(f);
  }
  // In text mode only the text counts.
  VideoFrame text = BusyText();
  ASSERT_TRUE(pipeline.Take(text));
  text.pixels[5] ^= 1;
  EXPECT_FALSE(pipeline.Take(text));
  text.text[1] ^= 0x10;
  EXPECT_TRUE(pipeline.Take(text));
}

TEST(FramePipeline, TheTablesFollowTheDacAndAreMadeOnlyWhenItChanges) {
  FramePipeline pipeline(nullptr);
  VideoFrame f = BusyGraphics();
  pipeline.Take(f);
  const uint64_t made = pipeline.palette().rebuilds();
  f.pixels.fill(9);
  pipeline.Take(f);
  EXPECT_EQ(pipeline.palette().rebuilds(), made);                 // pixels alone: same tables
  f.dac[9 * 3] = 63, f.dac[9 * 3 + 1] = 0, f.dac[9 * 3 + 2] = 0;  // colour 9 pure red
  ASSERT_TRUE(pipeline.Take(f));
  EXPECT_EQ(pipeline.palette().rebuilds(), made + 1);
  RgbImage rgb;
  pipeline.ToRgb(rgb);
  EXPECT_EQ(rgb.rgb[0], 255);
  EXPECT_EQ(rgb.rgb[1], 0);
  std::vector<uint32_t> argb(320 * 200);
  pipeline.ToArgb(argb.data(), 320);
  EXPECT_EQ(argb[12345], 0xFFFF0000u);
  // Red in studio-range Y'CbCr; the picture is one colour, so every sample is.
  ScaleAxis across = MakeScaleAxis(WindowScale::kSharp, 320, 960);
  ScaleAxis down = MakeScaleAxis(WindowScale::kSharp, 200, 720);
  std::vector<uint8_t> yuv(960 * 720 * 3 / 2);
  pipeline.ToYuv420(across, down, yuv.data());
  EXPECT_EQ(yuv[0], 82);
  EXPECT_EQ(yuv[960 * 720 - 1], 82);
  EXPECT_EQ(yuv[960 * 720], 91);
  EXPECT_EQ(yuv.back(), 240);
}

TEST(PlaneScaler, WholeFactorsRepeatAndOnlyTheRemainderIsFiltered) {
  struct Case {
    WindowScale scale;
    int source, target;
    int filtered;  // outputs that mix two source positions
    int firstMix;  // the first such output, -1 for none
  } cases[] = {
      {WindowScale::kSharp, 320, 960, 0, -1},  // 3x exactly
      {WindowScale::kSharp, 320, 640, 0, -1},  // 2x exactly
      // 3x to 600, then filtered to 720: only outputs that fall between two
      // source rows mix them (one in three).
      {WindowScale::kSharp, 200, 720, 238, 3},
      {WindowScale::kSharp, 320, 1440, 478, 4},  // 4x to 1280, then to 1440
      {WindowScale::kNearest, 200, 720, 0, -1},
      {WindowScale::kSmooth, 320, 960, 638, 2},  // all but the edges mix
  };
  for (const Case& c : cases) {
    ScaleAxis axis = MakeScaleAxis(c.scale, c.source, c.target);
    int filtered = 0, firstMix = -1;
    for (int i = 0; i < c.target; ++i) {
      ASSERT_LT(axis.second[size_t(i)], c.source);
      ASSERT_LE(axis.first[size_t(i)], axis.second[size_t(i)]);
      if (axis.weight[size_t(i)] != 0) {
        ++filtered;
        if (firstMix < 0) firstMix = i;
      }
    }
    EXPECT_EQ(filtered, c.filtered) << c.source << " to " << c.target;
    EXPECT_EQ(firstMix, c.firstMix) << c.source << " to " << c.target;
    EXPECT_EQ(axis.first.front(), 0);
    EXPECT_EQ(axis.second.back(), c.source - 1);
  }
}

}  // namespace
}  // namespace tovek
