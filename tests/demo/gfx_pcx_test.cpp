/*
 * Feeds hand-built PCX files to ReadPcx and checks the result code, the pixels, the palette and
 * the memory still held. Header, Bytes and PaletteTail are joined into a file, written to the
 * probe's folder before the run and read by name inside it. DecodePcxRuns is also driven directly
 * from a lambda, to test data that ends early. The last tests cover the image record itself: it
 * must be marked empty before it is allocated into, and FreeImage gives back its blocks.
 */
#include <string>
#include <vector>

#include "demo/gfx/image_buffer.h"
#include "demo/gfx/pcx.h"
#include "doslib/far_memory.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

std::string Header(uint16_t width, uint16_t height, uint16_t bytesPerLine, uint8_t bits = 8,
                   uint8_t planes = 1) {
  std::string h(128, '\0');
  auto word = [&](int at, uint16_t v) {
    h[size_t(at)] = char(v & 0xFF);
    h[size_t(at + 1)] = char(v >> 8);
  };
  h[0] = 0x0A;
  h[1] = 5;
  h[2] = 1;
  h[3] = char(bits);
  word(4, 10);  // Xmin and Ymin are not 0: the sizes are differences
  word(6, 20);
  // The maxima are inclusive: width 3 gives Xmin 10 and Xmax 12. For width 65535 the sum wraps to
  // 8, and only a 16-bit 8 - 10 + 1 gives 65535 back.
  word(8, uint16_t(10 + width - 1));
  word(10, uint16_t(20 + height - 1));
  h[65] = char(planes);
  word(66, bytesPerLine);
  return h;
}

std::string PaletteTail() {
  std::string p(1, '\x0C');
  // The remainder 251 does not divide 256, so the palette does not repeat in step with byte
  // values; byte 767 is 767 - 753 = 14.
  for (int i = 0; i < 768; ++i) p += char(i % 251);
  return p;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += char(v);
  return s;
}

struct PcxCase {
  const char* what;
  std::string file;
  int result;
  uint16_t width = 0, height = 0;
  std::vector<uint8_t> pixels = {};
};

TEST(DemoPcx, ResultCodesPixelsAndWhatIsLeftAllocated) {
  // Both top bits set mark a run whose length is the low six bits: C6h followed by 9 gives six 9s,
  // four on the first line and two on the second. 80h and 40h have only one of the bits and are
  // pixels. Code 4 answers a format other than 8 bits in one plane, and code 2 a file that ends
  // too soon.
  const PcxCase cases[] = {
      {"line padding is dropped",
       Header(3, 2, 4) + Bytes({1, 2, 3, 99, 4, 5, 6, 99}) + PaletteTail(),
       0,
       3,
       2,
       {1, 2, 3, 4, 5, 6}},
      {"a run crosses the line end",
       Header(4, 2, 4) + Bytes({0xC6, 9, 7, 8}) + PaletteTail(),
       0,
       4,
       2,
       {9, 9, 9, 9, 9, 9, 7, 8}},
      {"C0h stores nothing and eats its value",
       Header(2, 1, 2) + Bytes({0xC0, 55, 1, 2}) + PaletteTail(),
       0,
       2,
       1,
       {1, 2}},
      {"a literal with one top bit",
       Header(2, 1, 2) + Bytes({0x80, 0x40}) + PaletteTail(),
       0,
       2,
       1,
       {0x80, 0x40}},
      {"4 bits per pixel", Header(2, 1, 2, 4) + Bytes({1, 2}) + PaletteTail(), 4},
      {"24 bits as three planes", Header(2, 1, 2, 8, 3) + Bytes({1, 2}) + PaletteTail(), 4},
      {"short header", Header(2, 1, 2).substr(0, 127), 2},
      {"ends inside the pixel data", Header(64, 64, 64) + Bytes({0xC5, 1}), 2},
      {"palette short", Header(2, 1, 2) + Bytes({1, 2}) + PaletteTail().substr(0, 700), 2},
  };
  DemoProbe probe;
  for (size_t i = 0; i < std::size(cases); ++i)
    probe.folder().Write("p" + std::to_string(i) + ".pcx", cases[i].file);
  probe.Run([&] {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const PcxCase& c = cases[i];
      SCOPED_TRACE(c.what);
      uint32_t freeBefore = dos::FarMaxAvail();
      demo::ImageBuffer image;
      image.width = 0xBEEF;  // stale
      demo::MarkEmpty(image);
      std::string name = "p" + std::to_string(i) + ".pcx";
      EXPECT_EQ(demo::ReadPcx(image, name.c_str()), c.result);
      // A failed read must give back whatever it had allocated by then, so the record is empty and
      // the largest free far block is as big as before.
      if (c.result != 0) {
        EXPECT_TRUE(demo::IsEmpty(image));
        EXPECT_EQ(image.palette, 0);
        EXPECT_EQ(dos::FarMaxAvail(), freeBefore);
        continue;
      }
      EXPECT_EQ(image.width, c.width);
      EXPECT_EQ(image.height, c.height);
      const uint8_t* p = dos::HostPtr(image.pixels);
      EXPECT_EQ(std::vector<uint8_t>(p, p + c.pixels.size()), c.pixels);
      EXPECT_EQ(demo::PaletteBytes(image)[767], 767 % 251);
      demo::FreeImage(image);
      EXPECT_EQ(dos::FarMaxAvail(), freeBefore);
    }
    demo::ImageBuffer missing;
    demo::MarkEmpty(missing);
    EXPECT_EQ(demo::ReadPcx(missing, "nothere.pcx"), 1);
  });
}

TEST(DemoPcx, PixelsPastTheBlockFoldOntoItsLastByte) {
  // 256 x 256: the block holds 65534 bytes; the last two pixels land on 65533.
  std::string data;
  for (int i = 0; i < 65536 / 32; ++i) data += Bytes({0xE0, 4});  // runs of 32
  // Cutting four bytes removes two runs, or 64 pixels. The next line puts back 61 + 3, which keeps
  // the total at 65536.
  data.resize(data.size() - 4);
  data += Bytes({0xFD, 4, 5, 6, 7});  // 65472 + 61 pixels of 4, then 65533 .. 65535
  DemoProbe probe;
  probe.folder().Write("big.pcx", Header(256, 256, 256) + data + PaletteTail());
  probe.Run([&] {
    demo::ImageBuffer image;
    demo::MarkEmpty(image);
    ASSERT_EQ(demo::ReadPcx(image, "big.pcx"), 0);
    const uint8_t* p = dos::HostPtr(image.pixels);
    EXPECT_EQ(p[65531], 4);
    EXPECT_EQ(p[65532], 4);
    EXPECT_EQ(p[65533], 7);  // 5, then 65534 (6) and 65535 (7) folded onto it
    demo::FreeImage(image);
  });
}

TEST(DemoPcx, ACutPictureIsFilledWithThePixelsItsMissingBytesWouldGive) {
  struct Case {
    const char* what;
    uint16_t width, height, bytesPerLine;
    std::string data;
  } cases[] = {
      {"cut inside a run", 7, 5, 8, Bytes({0xC5, 1, 2, 3, 0xC9, 4})},
      {"cut after a run byte", 7, 5, 8, Bytes({0xC5, 1, 2, 0xC9})},
      {"cut after a count of 0", 7, 5, 8, Bytes({0xC5, 1, 0xC0})},
      {"nothing but the header", 9, 4, 10, ""},
      {"lines shorter than the width", 12, 6, 5, Bytes({0xC7, 3, 8})},
      {"folded onto the block's last byte", 256, 256, 256, std::string(65000, '\x05')},
      {"a signed product below 0 stores nothing", 65535, 2, 4, Bytes({1, 2})},
  };
  for (const Case& c : cases) {
    int32_t block = demo::ImageBlockBytes(c.width, c.height);
    // A product of 0 or less means no block: 65535 x 2 counts as -1 * 2 = -2, so both vectors are
    // empty. Otherwise both start at 77, and a byte that only one pass writes makes them differ.
    std::vector<uint8_t> expected(size_t(block > 0 ? block : 0), 77), got = expected;
    // A source that never ends but gives 255 past the data decodes the rest
    // run by run: what the one-step fill must equal.
    for (bool endless : {true, false}) {
      size_t at = 0;
      demo::DecodePcxRuns(
          [&]() -> int {
            if (at < c.data.size()) return uint8_t(c.data[at++]);
            // The endless pass runs first and fills expected. Past the data it reads FFh as a run
            // of 63 and the next FFh as its value, so a file cut after C9h continues with nine
            // pixels of 255.
            return endless ? 255 : -1;
          },
          c.width, c.height, c.bytesPerLine, (endless ? expected : got).data(),
          uint32_t(got.size()));
    }
    EXPECT_EQ(got, expected) << c.what;
  }
}

TEST(DemoPcx, AHeaderOf65535By65535StopsReadingAtTheEndOfTheFile) {
  // The signed product of the sizes is 1: one byte that every pixel folds onto.
  std::vector<uint8_t> pixel = {77};
  // The first two reads are a run byte and its value, one pixel of C1h. The third returns -1, and
  // the count of 3 proves that the source is not asked again for the remaining four billion or so
  // pixels, whose 255 ends up in the single byte.
  size_t reads = 0;
  demo::DecodePcxRuns(
      [&]() -> int {
        ++reads;
        return reads <= 2 ? 0xC1 : -1;
      },
      65535, 65535, 65535, pixel.data(), 1);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(reads, 3u);

  DemoProbe probe;
  probe.folder().Write("huge.pcx", Header(65535, 65535, 65535) + Bytes({0xC1, 9}));
  probe.Run([&] {
    demo::ImageBuffer image;
    demo::MarkEmpty(image);
    EXPECT_EQ(demo::ReadPcx(image, "huge.pcx"), 2);
    EXPECT_TRUE(demo::IsEmpty(image));
  });
}

TEST(DemoImageBuffer, BlockSizesFollowTheSignedProductUpTo65534) {
  struct Case {
    uint16_t width, height;
    int32_t bytes;
  };
  // Sizes count as signed 16-bit numbers: FFFFh is -1, so FFFFh x FFFFh gives 1. Only the upper
  // side is capped, 65536 becoming 65534, while 8000h x 2 stays at -65536.
  const Case cases[] = {{320, 200, 64000}, {256, 256, 65534},   {2, 32767, 65534},  {0, 200, 0},
                        {0xFFFF, 2, -2},   {0xFFFF, 0xFFFF, 1}, {0x8000, 2, -65536}};
  for (const Case& c : cases)
    EXPECT_EQ(demo::ImageBlockBytes(c.width, c.height), c.bytes) << c.width << " x " << c.height;
}

TEST(DemoImageBuffer, AllocationsFreeAndTheirFailures) {
  DemoProbe probe;
  probe.Run([&] {
    uint32_t freeBefore = dos::FarMaxAvail();
    demo::ImageBuffer image;
    demo::MarkEmpty(image);
    EXPECT_EQ(demo::AllocImagePixels(image, 0xFFFF, 2), 0);  // -2 bytes: no block
    EXPECT_TRUE(demo::IsEmpty(image));
    EXPECT_EQ(demo::AllocImage(image, 320, 200), 1);
    EXPECT_NE(image.palette, 0);
    EXPECT_EQ(image.width, 320);
    demo::FreeImage(image);
    demo::FreeImage(image);  // the second release changes nothing
    EXPECT_TRUE(demo::IsEmpty(image));
    EXPECT_EQ(dos::FarMaxAvail(), freeBefore);
    EXPECT_EQ(demo::AllocImagePixels(image, 320, 200), 1);
    EXPECT_EQ(image.palette, 0);
    demo::FreeImage(image);

    // No near memory left for the palette: the pixel block stays with the
    // record until FreeImage.
    std::vector<uint16_t> nearBlocks;
    while (uint16_t block = dos::NearAlloc(16)) nearBlocks.push_back(block);
    // The pixels fit but the palette does not, so the call reports 0 although the record owns a
    // block. A caller must therefore use FreeImage after this failure too.
    EXPECT_EQ(demo::AllocImage(image, 320, 200), 0);
    EXPECT_FALSE(demo::IsEmpty(image));
    EXPECT_EQ(image.palette, 0);
    EXPECT_LT(dos::FarMaxAvail(), freeBefore);
    demo::FreeImage(image);
    EXPECT_TRUE(demo::IsEmpty(image));
    EXPECT_EQ(dos::FarMaxAvail(), freeBefore);
    for (uint16_t block : nearBlocks) dos::NearFree(block);
  });
}

TEST(DemoImageBuffer, AllocatingIntoAFullRecordIsAnInternalError) {
  DemoProbe probe;
  // The second allocation is expected to end the program from inside the lambda, so the test looks
  // at the exit code and the console text instead of a return value.
  int code = probe.RunUntilExit([&] {
    demo::ImageBuffer image;
    demo::MarkEmpty(image);
    demo::AllocImagePixels(image, 10, 10);
    demo::AllocImagePixels(image, 10, 10);
  });
  EXPECT_EQ(code, 255);
  EXPECT_NE(probe.console.find("Error interno\r\n"), std::string::npos);
}

}  // namespace
}  // namespace demo_test
