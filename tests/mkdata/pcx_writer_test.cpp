#include "tools/mkdata/pcx_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/mkdata/data_set_fixture.h"

namespace mkdata {
namespace {

struct Decoded {
  int width = 0, height = 0, bytes_per_line = 0, bits = 0, planes = 0, marker = 0;
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> palette{};
  bool complete = false;  // the run data and palette were all there
};

int Word(const Bytes& file, size_t at) {
  return file[at] | file[at + 1] << 8;
}

// Decodes as the demo does: runs may cross line ends, padding is dropped.
Decoded ReadPcx(const Bytes& file) {
  Decoded d;
  if (file.size() < 128) return d;
  d.bits = file[3];
  d.planes = file[65];
  d.width = Word(file, 8) - Word(file, 4) + 1;
  d.height = Word(file, 10) - Word(file, 6) + 1;
  d.bytes_per_line = Word(file, 66);
  size_t at = 128;
  auto next = [&]() -> int { return at < file.size() ? file[at++] : -1; };
  d.pixels.assign(static_cast<size_t>(d.width * d.height), 0);
  int run = 0, value = 0;
  for (int row = 0; row < d.height; ++row) {
    for (int x = 0; x < d.bytes_per_line;) {
      if (run == 0) {
        const int b = next();
        if (b < 0) return d;
        if ((b & 0xC0) == 0xC0) {
          run = b & 0x3F;
          value = next();
          if (value < 0) return d;
          continue;
        }
        value = b;
      } else {
        --run;
      }
      if (x < d.width)
        d.pixels[static_cast<size_t>(row * d.width + x)] = static_cast<uint8_t>(value);
      ++x;
    }
  }
  d.marker = next();
  if (file.size() - at < 768) return d;
  std::copy(file.begin() + static_cast<ptrdiff_t>(at),
            file.begin() + static_cast<ptrdiff_t>(at + 768), d.palette.begin());
  d.complete = run == 0 && at + 768 == file.size();
  return d;
}

Image Pattern(int width, int height, uint8_t (*pixel)(int x, int y)) {
  Image image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.pixels.push_back(pixel(x, y));
  }
  for (int i = 0; i < 768; ++i)
    image.palette[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i % 256);
  return image;
}

TEST(PcxWriter, RoundTripsThroughTheDemosDecoding) {
  struct Case {
    const char* what;
    Image image;
  };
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
    const Decoded d = ReadPcx(file);
    EXPECT_EQ(d.bits, 8);
    EXPECT_EQ(d.planes, 1);
    EXPECT_EQ(d.width, c.image.width);
    EXPECT_EQ(d.height, c.image.height);
    EXPECT_EQ(d.bytes_per_line % 2, 0);
    EXPECT_GE(d.bytes_per_line, d.width);
    EXPECT_EQ(d.marker, 0x0C);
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
    const Decoded d = ReadPcx(DataFile(e.name));
    EXPECT_EQ(d.bits, 8);
    EXPECT_EQ(d.planes, 1);
    EXPECT_EQ(d.width, e.width);
    EXPECT_EQ(d.height, e.height);
    EXPECT_TRUE(d.complete);
  }
}

TEST(Pictures, ThePanelsColoursCarryOverIntoTheOpeningPicture) {
  const Decoded panel = ReadPcx(DataFile("t13.dat"));
  const Decoded opening = ReadPcx(DataFile("t14.dat"));
  for (uint8_t pixel : panel.pixels) ASSERT_LT(pixel, 10);
  EXPECT_TRUE(
      std::equal(panel.palette.begin(), panel.palette.begin() + 30, opening.palette.begin()));
}

}  // namespace
}  // namespace mkdata
