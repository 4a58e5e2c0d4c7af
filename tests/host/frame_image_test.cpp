/*
 * Checks the way from a VideoFrame to colours on the monitor and in PNG files, with most pictures
 * built in memory. GraphicsFrame supplies colours that can be worked out by hand, and
 * RenderGraphicsScreen's 320 x 200 result then serves as the reference for the doubled monitor
 * picture and for the PNG read back. The font tests cover the glyph rows that RenderScreen draws
 * text with. The Screenshots tests feed refreshes in time order, then look at which picture each
 * file received.
 */
#include "host/video/frame_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "host/files/png_file.h"
#include "host/files/screenshots.h"
#include "host/video/console_font.h"
#include "host/video/plane_scaler.h"
#include "tests/host/read_png.h"

namespace tovek {
namespace {

// Colour i is (i & 63, i >> 2, 63 - (i & 63)), so each component stays within 0 to 63. Pixel (x,
// y) holds x + y modulo 256: (319, 199) sums to 518 and wraps to 6. Expected colours in the tests
// below follow from these formulas, so a change here changes their numbers.
VideoFrame GraphicsFrame() {
  VideoFrame f;
  f.mode = VideoMode::kGraphics;
  for (int i = 0; i < 256; ++i) {
    f.dac[size_t(i * 3)] = uint8_t(i & 63);
    f.dac[size_t(i * 3 + 1)] = uint8_t(i >> 2);
    f.dac[size_t(i * 3 + 2)] = uint8_t(63 - (i & 63));
  }
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) f.pixels[size_t(y * 320 + x)] = uint8_t(x + y);
  return f;
}

TEST(FrameImage, DacComponentsScaleSoThatFullIsFull) {
  struct Case {
    uint8_t dac, rgb;
  };
  // The result is value * 255 / 63 rounded down: 31 gives 125.47, hence 125. The last case also
  // sets bit 6 and still expects 255, so that bit must not count.
  for (Case c :
       {Case{0, 0}, {1, 4}, {31, 125}, {32, 129}, {62, 250}, {63, 255}, {0x40 | 63, 255}}) {
    EXPECT_EQ(DacTo8Bit(c.dac), c.rgb) << int(c.dac);
  }
}

TEST(FrameImage, GraphicsScreenUsesTheDacColourOfEachPixel) {
  VideoFrame f = GraphicsFrame();
  RgbImage image = RenderGraphicsScreen(f);
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  // Pixel (100, 50) holds colour 150: DAC (22, 37, 41).
  const uint8_t* p = &image.rgb[(50 * 320 + 100) * 3];
  // Integer division rounds down just as DacTo8Bit does, giving 89, 149 and 165.
  EXPECT_EQ(p[0], 22 * 255 / 63);
  EXPECT_EQ(p[1], 37 * 255 / 63);
  EXPECT_EQ(p[2], 41 * 255 / 63);
}

TEST(FrameImage, MonitorPictureDoublesEachPixel) {
  VideoFrame f = GraphicsFrame();
  RgbImage screen;
  // Graphics mode draws no characters, so a null font will do.
  RenderScreen(f, nullptr, screen);
  ASSERT_EQ(screen.width, 640);
  ASSERT_EQ(screen.height, 400);
  RgbImage small = RenderGraphicsScreen(f);
  // Two opposite corners and a point inside show up a wrong row stride: source pixel (319, 199)
  // must fill columns 638 and 639 of rows 398 and 399.
  for (auto [x, y] : {std::pair{0, 0}, {319, 199}, {123, 45}}) {
    for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(screen.rgb[size_t(((y * 2 + dy) * 640 + x * 2 + dx) * 3 + c)],
                  small.rgb[size_t((y * 320 + x) * 3 + c)]);
      }
    }
  }
}

TEST(FrameImage, SharpScaleTo640By480DoublesThenFiltersOnlyRows) {
  // 320 x 200 to 640 x 480: whole factors 2 x 2, then 400 rows filtered to 480.
  ScaleAxis across = MakeScaleAxis(WindowScale::kSharp, 320, 640);
  ScaleAxis down = MakeScaleAxis(WindowScale::kSharp, 200, 480);
  std::vector<uint8_t> plane(320 * 200), out(640 * 480), scratch;
  // Neighbours differ by 7 across and by 320 * 7 modulo 256 = 192 down, so a sample taken from the
  // next column or row does not match.
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i * 7);
  ScalePlane(plane.data(), across, down, out.data(), scratch);
  // Across, each pixel twice; first and last rows straight from the source's.
  for (int x = 0; x < 640; ++x) {
    EXPECT_EQ(out[size_t(x)], plane[size_t(x / 2)]) << x;
    EXPECT_EQ(out[size_t(479 * 640 + x)], plane[size_t(199 * 320 + x / 2)]) << x;
  }
  // A step at source row 100 (row 200 of the doubled picture) lands at output
  // row 240, blended across one row.
  std::vector<uint8_t> step(320 * 200, 0);
  std::fill(step.begin() + 100 * 320, step.end(), 240);
  // With row centres matched, output row r falls at (r + 0.5) / 1.2 - 0.5 of the doubled picture.
  // Row 238 falls at 198.25, between two dark rows; 239 at 199.08, just past the last dark row, so
  // it mixes; 241 at 200.75, between two bright rows.
  ScalePlane(step.data(), across, down, out.data(), scratch);
  EXPECT_EQ(out[238 * 640], 0);
  EXPECT_GT(out[239 * 640], 0);
  EXPECT_LT(out[239 * 640], 240);
  EXPECT_EQ(out[241 * 640], 240);
}

TEST(FrameImage, TextIsDrawnWithTheFontInTheAttributeColours) {
  std::string error;
  auto font = LoadConsoleFont(kDefaultConsoleFont, error);
  ASSERT_TRUE(font) << error;
  VideoFrame f;
  f.mode = VideoMode::kText;
  // The default text colours: DAC entry 1 blue, 14h brown, 3Fh white.
  f.dac[1 * 3 + 2] = 42;
  f.dac[0x14 * 3] = 42, f.dac[0x14 * 3 + 1] = 21;
  f.dac[0x3F * 3] = f.dac[0x3F * 3 + 1] = f.dac[0x3F * 3 + 2] = 63;
  // A cell is a character byte, then its attribute with the foreground in the low four bits and
  // the background above. Colours 6 and 15 are looked up in DAC entries 14h and 3Fh, not in
  // entries 6 and 15.
  f.text[0] = 'A', f.text[1] = 0x1F;   // white on blue
  f.text[2] = 0xDB, f.text[3] = 0x06;  // full block in brown
  RgbImage screen;
  RenderScreen(f, &*font, screen);
  for (int line = 0; line < 16; ++line) {
    for (int x = 0; x < 8; ++x) {
      // A glyph is 16 bytes, one a line, with the leftmost pixel in bit 7. DAC 42 becomes 170 and
      // 21 becomes 85, which gives the blue and brown values below.
      bool lit = (font->rows[size_t('A' * 16 + line)] << x) & 0x80;
      const uint8_t* p = &screen.rgb[size_t((line * 640 + x) * 3)];
      EXPECT_EQ(p[0], lit ? 255 : 0);
      EXPECT_EQ(p[2], lit ? 255 : 170);
      const uint8_t* block = &screen.rgb[size_t((line * 640 + 8 + x) * 3)];
      EXPECT_EQ(block[0], 170);
      EXPECT_EQ(block[1], 85);
    }
  }
}

TEST(ConsoleFont, TheVgaFontHasThePcGlyphs) {
  std::string error;
  auto font = LoadConsoleFont(kDefaultConsoleFont, error);
  ASSERT_TRUE(font) << error;
  // Counts the set pixels of a glyph over its 16 row bytes; a full 8 x 16 cell gives 128.
  auto lit = [&](uint8_t c) {
    int n = 0;
    for (int row = 0; row < 16; ++row) n += __builtin_popcount(font->rows[size_t(c * 16 + row)]);
    return n;
  };
  EXPECT_EQ(lit(' '), 0);
  EXPECT_EQ(lit(0xDB), 8 * 16);  // full block
  EXPECT_GT(lit('A'), 10);
  EXPECT_GT(lit(0xC9), 5);  // box corner: found through the Unicode table
  EXPECT_NE(std::vector<uint8_t>(font->rows.begin() + 'A' * 16, font->rows.begin() + 'B' * 16),
            std::vector<uint8_t>(font->rows.begin() + 'B' * 16, font->rows.begin() + 'C' * 16));
}

TEST(ConsoleFont, DamagedFontsAreRefused) {
  std::string glyphs(256 * 16, '\x18');
  struct Case {
    std::string data;
    std::string error;
  };
  // The headers are built with an explicit length because they contain zero bytes, which would end
  // a C string early. The fourth byte of the short header is the glyph height: 8 is refused, while
  // 16 passes and leaves the missing glyph data as the fault.
  for (const Case& c : std::vector<Case>{
           {"", "not a PSF console font"},
           {"GIF89a", "not a PSF console font"},
           {std::string("\x36\x04\x00\x08", 4) + glyphs, "not an 8 x 16 font"},
           {std::string("\x36\x04\x00\x10", 4) + glyphs.substr(0, 100), "font file is truncated"},
           {std::string("\x72\xb5\x4a\x86", 4) + std::string(28, '\0'), "not an 8 x 16 font"},
       }) {
    std::string error;
    EXPECT_FALSE(ParseConsoleFont(c.data, error).has_value());
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  auto plain = ParseConsoleFont(std::string("\x36\x04\x00\x10", 4) + glyphs, error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->rows['A' * 16], 0x18);

  EXPECT_FALSE(LoadConsoleFont("/nonexistent/font.psf.gz", error).has_value());
  EXPECT_NE(error.find("/nonexistent/font.psf.gz"), std::string::npos);
}

TEST(Screenshot, PngHoldsTheScreenAt320By200) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("tovek-png-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  VideoFrame f = GraphicsFrame();
  std::string path = (dir / "shot.png").string(), error;
  ASSERT_TRUE(WritePng(path, ScreenshotImage(f, nullptr), error)) << error;
  auto back = test::ReadPng(path);
  ASSERT_TRUE(back);
  RgbImage want = RenderGraphicsScreen(f);
  EXPECT_EQ(back->width, 320);
  EXPECT_EQ(back->height, 200);
  EXPECT_EQ(back->rgb, want.rgb);

  EXPECT_FALSE(WritePng((dir / "missing" / "x.png").string(), want, error));
  EXPECT_NE(error.find("missing/x.png"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(Screenshot, EachShotTakesTheRefreshOnScreenAtItsTime) {
  auto dir = std::filesystem::temp_directory_path() / ("tovek-shots-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto at = [&](const char* name) { return (dir / name).string(); };
  // The shots are listed out of time order on purpose; the files must still match their own times.
  Screenshots shots({{25'000'000, at("b.png")},
                     {5'000'000, at("a.png")},
                     {99'000'000, at("c.png")},
                     {200'000'000, at("d.png")}},
                    nullptr);
  VideoFrame f = GraphicsFrame();
  for (int n = 0; n < 4; ++n) {
    f.time = Nanos(n) * 14'268'000;
    // The same frame is changed in place for each refresh. A shot due before this refresh needs
    // the picture from before the change, so Screenshots cannot rely on the caller's frame still
    // holding it.
    f.pixels[0] = uint8_t(n);  // which refresh this is
    shots.Refresh(f);
  }
  std::vector<std::string> errors;
  EXPECT_FALSE(shots.Finish(150'000'000, errors));
  // 200 ms is after the run's end at 150 ms: nothing was on screen to take.
  EXPECT_EQ(errors,
            std::vector<std::string>{at("d.png") + ": not taken, the run ended at 0.150 s"});
  EXPECT_FALSE(std::filesystem::exists(at("d.png")));
  // 5 ms: refresh 0; 25 ms: refresh 1 (14.3 ms); 99 ms, after the last refresh
  // but before the end of the run: the last refresh, still on screen.
  const uint8_t expected[] = {0, 1, 3};
  const char* names[] = {"a.png", "b.png", "c.png"};
  for (int i = 0; i < 3; ++i) {
    auto image = test::ReadPng(at(names[i]));
    ASSERT_TRUE(image) << names[i];
    // Pixel 0 holds the refresh number n, and colour n has red n, so refreshes 0, 1 and 3 read
    // back as red 0, 4 and 12.
    EXPECT_EQ(image->rgb[0], DacTo8Bit(f.dac[expected[i] * 3])) << names[i];
  }
  std::filesystem::remove_all(dir);
}

TEST(Screenshot, LooksAtThePictureOnlyWhileAShotIsStillDue) {
  auto dir = std::filesystem::temp_directory_path() / ("tovek-look-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  Screenshots shots({{20'000'000, (dir / "a.png").string()}}, nullptr);
  VideoFrame f = GraphicsFrame();
  // Refreshes at 0, 14.3 and 28.5 ms: the shot at 20 ms is taken from the
  // second when the third begins; after that nothing is due.
  const bool looks[] = {true, true, true, false};
  for (int n = 0; n < 3; ++n) {
    // Asked before the refresh is handed over, as a caller would to decide whether the picture is
    // needed. It is still true before the third, although that refresh is past 20 ms, because the
    // shot has not been written yet.
    EXPECT_EQ(shots.LooksAtPicture(), looks[n]) << "before refresh " << n;
    f.time = Nanos(n) * 14'268'000;
    shots.Refresh(f);
  }
  EXPECT_EQ(shots.LooksAtPicture(), looks[3]);
  EXPECT_TRUE(std::filesystem::exists(dir / "a.png"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tovek
