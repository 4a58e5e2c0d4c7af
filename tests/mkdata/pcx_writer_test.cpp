/*
 * Checks the picture writer through a separate decoder, so that an encoding mistake is not undone
 * by the same mistake in reading. Small images built in memory go through WritePcx and DecodePcx
 * and must come back with pixels and palette unchanged, and images whose pixel count disagrees
 * with their size must be refused. The later tests decode pictures of the data set instead and
 * check their headers and one shared set of colours.
 */
#include "tools/mkdata/pcx_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/mkdata/data_set_fixture.h"
#include "tests/mkdata/pcx_decoder.h"

namespace mkdata {
namespace {

Image Pattern(int width, int height, uint8_t (*pixel)(int x, int y)) {
  Image image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.pixels.push_back(pixel(x, y));
  }
  // The bytes fall from 255 to 0 three times over, so a palette shifted by one byte or cut short
  // no longer compares equal.
  for (int i = 0; i < 768; ++i)
    image.palette[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i % 256);
  return image;
}

TEST(PcxWriter, RoundTripsThroughTheDemosDecoding) {
  struct Case {
    const char* what;
    Image image;
  };
  // Data bytes from 0xC0 up read as run counts, so 0xC0 + x * 15 (192 to 252) needs a count even
  // for single pixels. A count has six bits, so 150 equal pixels take at least three runs, such as
  // 63 + 63 + 24.
  const Case cases[] = {
      {"odd width is padded to an even line",
       Pattern(3, 2, [](int x, int y) { return uint8_t(x + 3 * y); })},
      {"values with both top bits set need a count",
       Pattern(5, 3, [](int x, int) { return uint8_t(0xC0 + x * 15); })},
      {"runs longer than 63 split",
       Pattern(200, 2, [](int x, int) { return uint8_t(x < 150 ? 7 : 0xFF); })},
      {"a single pixel", Pattern(1, 1, [](int, int) { return uint8_t(0xC1); })},
      {"full screen noise",
       Pattern(320, 200, [](int x, int y) { return uint8_t((x * 7919 + y * 104729) >> 3); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = WritePcx(c.image);
    const DecodedPcx d = DecodePcx(file);
    EXPECT_EQ(d.bits, 8);
    EXPECT_EQ(d.planes, 1);
    EXPECT_EQ(d.width, c.image.width);
    EXPECT_EQ(d.height, c.image.height);
    EXPECT_EQ(d.bytes_per_line % 2, 0);
    EXPECT_GE(d.bytes_per_line, d.width);
    EXPECT_EQ(d.marker, 0x0C);
    // Also fails if a run is left over after the last line or if anything follows the palette.
    EXPECT_TRUE(d.complete);
    EXPECT_EQ(d.pixels, c.image.pixels);
    EXPECT_EQ(d.palette, c.image.palette);
  }
}

TEST(PcxWriter, RefusesPicturesWhosePixelsDoNotMatchTheirSize) {
  Image image = Pattern(4, 4, [](int, int) { return uint8_t(1); });
  image.pixels.pop_back();
  EXPECT_THROW(WritePcx(image), std::invalid_argument);
  Image empty;
  EXPECT_THROW(WritePcx(empty), std::invalid_argument);
}

TEST(Pictures, EveryPicturePassesTheReadersRulesAtItsSize) {
  struct Expected {
    const char* name;
    int width, height;
  };
  const Expected expected[] = {
      {"t00.dat", 320, 200}, {"t01.dat", 320, 200}, {"t02.dat", 320, 200}, {"t03.dat", 320, 200},
      {"t04.dat", 320, 200}, {"t05.dat", 320, 200}, {"t10.dat", 320, 200}, {"t11.dat", 320, 200},
      {"t13.dat", 32, 200},  {"t14.dat", 256, 256}, {"t15.dat", 256, 256}, {"t16.dat", 320, 200},
      {"t17.dat", 320, 200}, {"t19.dat", 320, 200}, {"t21.dat", 256, 256}, {"t23.dat", 320, 200},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const DecodedPcx d = DecodePcx(DataFile(e.name));
    EXPECT_EQ(d.bits, 8);
    EXPECT_EQ(d.planes, 1);
    EXPECT_EQ(d.width, e.width);
    EXPECT_EQ(d.height, e.height);
    EXPECT_TRUE(d.complete);
  }
}

TEST(Pictures, ThePanelsColoursCarryOverIntoTheOpeningPicture) {
  const DecodedPcx panel = DecodePcx(DataFile("t13.dat"));
  const DecodedPcx opening = DecodePcx(DataFile("t14.dat"));
  // Pixels below 10 use only the first 30 palette bytes, the ones compared next.
  for (uint8_t pixel : panel.pixels) ASSERT_LT(pixel, 10);
  EXPECT_TRUE(
      std::equal(panel.palette.begin(), panel.palette.begin() + 30, opening.palette.begin()));
}

}  // namespace
}  // namespace mkdata
