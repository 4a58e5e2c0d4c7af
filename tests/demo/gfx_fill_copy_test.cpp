/*
 * Checks the fills and copies in two ways: by the bytes they leave in far memory, and by the
 * string operations the probe records for them. Blocks come from Block with a known fill, so that
 * a changed byte stands out. FillColour is shared state: FillBytes reads its colour from it, while
 * ClearSurface and FillRect leave theirs in it.
 */
#include <cstring>

#include "demo/gfx/copies.h"
#include "demo/gfx/fills.h"
#include "doslib/far_memory.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

using demo::FarPtr;

FarPtr Block(uint32_t bytes, uint8_t fill) {
  FarPtr p = dos::FarAlloc(bytes);
  EXPECT_NE(p.seg, 0);
  std::memset(dos::HostPtr(p), fill, bytes);
  return p;
}

TEST(DemoFills, ClearSurfaceStoresExactly64000BytesAndKeepsTheColour) {
  DemoProbe probe;
  probe.Run([&] {
    // The 16 bytes beyond the surface hold another value, so a store that runs past 64000 is
    // counted and also seen at p[64000].
    FarPtr surface = Block(64016, 0xEE);
    demo::SetDrawSurface(surface);
    demo::ClearSurface(7);
    const uint8_t* p = dos::HostPtr(surface);
    int changed = 0;
    for (int i = 0; i < 64016; ++i) changed += p[i] == 7;
    EXPECT_EQ(changed, 64000);
    EXPECT_EQ(p[63999], 7);
    EXPECT_EQ(p[64000], 0xEE);
    EXPECT_EQ(demo::FillColour, 7);
  });
}

// Byte, then word, then double words, each starting where the last ended.
struct SplitCase {
  uint16_t n;
  std::vector<std::pair<uint16_t, int>> parts;  // (offset, element size), one element each
  uint32_t dwords;                              // count of the double-word part
};

TEST(DemoFills, CopyAndFillSplitIntoByteWordAndDoubleWords) {
  const SplitCase cases[] = {
      {0, {}, 0},          {1, {{0, 1}}, 0},         {2, {{0, 2}}, 0},
      {4, {}, 1},          {7, {{0, 1}, {1, 2}}, 1}, {321, {{0, 1}}, 80},
      {322, {{0, 2}}, 80},
  };
  DemoProbe probe;
  probe.Run([&] {
    FarPtr src = Block(400, 0x5A);
    FarPtr dst = Block(400, 0);
    for (const SplitCase& c : cases) {
      for (char kind : {'M', 'S'}) {
        SCOPED_TRACE(testing::Message() << "n = " << c.n << " " << kind);
        std::memset(dos::HostPtr(dst), 0, 400);
        probe.recorder().ops.clear();
        // The fill colour equals the content of src, so one memory check serves both the copy and
        // the fill.
        demo::FillColour = 0x5A;
        if (kind == 'M')
          demo::CopyBytes(dst, src, c.n);
        else
          demo::FillBytes(dst, c.n);
        std::vector<StringOp> expected;
        for (auto [offset, size] : c.parts) expected.push_back({kind, {dst.seg, offset}, 1, size});
        // The byte and word parts together cover n & 3 bytes, which is where the double words
        // start. For n = 7 that is a byte at 0, a word at 1 and one double word at 3.
        uint16_t rest = uint16_t(c.n & 3);
        if (c.dwords) expected.push_back({kind, {dst.seg, rest}, c.dwords, 4});
        EXPECT_EQ(probe.recorder().ops, expected);
        const uint8_t* d = dos::HostPtr(dst);
        for (int i = 0; i < 400; ++i) ASSERT_EQ(d[i], i < c.n ? 0x5A : 0) << "byte " << i;
      }
    }
  });
}

TEST(DemoFills, FillDwordsStoresTheHalvesAndNothingForCountsBelowOne) {
  DemoProbe probe;
  probe.Run([&] {
    FarPtr dst = Block(16, 0);
    for (int16_t count : {int16_t(0), int16_t(-1), int16_t(-32768)}) {
      demo::FillDwords(dst, count, 0x1234, 0x5678);
      EXPECT_EQ(dos::HostPtr(dst)[0], 0) << count;
    }
    demo::FillDwords(dst, 2, 0x1234, 0x5678);
    // The last argument is the low half: 5678h is stored first, low byte first. The closing 0
    // shows that two double words end after 8 bytes.
    const uint8_t expected[] = {0x78, 0x56, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0};
    EXPECT_EQ(std::memcmp(dos::HostPtr(dst), expected, sizeof expected), 0);
  });
}

// Pixels of a 320 x 200 block whose value differs from `background`.
std::vector<uint16_t> ChangedPixels(FarPtr block, uint8_t background) {
  std::vector<uint16_t> at;
  const uint8_t* p = dos::HostPtr(block);
  for (uint16_t i = 0; i < 64000; ++i)
    if (p[i] != background) at.push_back(i);
  return at;
}

TEST(DemoFills, RectanglesAreHalfOpenAndEmptyOnesChangeNothing) {
  struct Rect {
    int16_t x0, y0, x1, y1;
    std::vector<uint16_t> pixels;
  };
  // Offsets are y * 320 + x. The third rectangle starts at 20 * 320 + 10 = 6410 and its second row
  // at 6730; column 13 and row 22 are left out.
  const Rect rects[] = {
      {10, 20, 10, 30, {}},
      {10, 20, 15, 20, {}},
      {10, 20, 13, 22, {6410, 6411, 6412, 6730, 6731, 6732}},
      {317, 199, 320, 200, {63997, 63998, 63999}},
  };
  DemoProbe probe;
  probe.Run([&] {
    FarPtr surface = Block(64000, 0);
    FarPtr picture = Block(64000, 9);
    demo::SetDrawSurface(surface);
    for (const Rect& r : rects) {
      SCOPED_TRACE(testing::Message() << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1);
      demo::ClearSurface(0);
      demo::FillRect(3, r.x0, r.y0, r.x1, r.y1);
      EXPECT_EQ(ChangedPixels(surface, 0), r.pixels);
      EXPECT_EQ(demo::FillColour, 3);
      // The surface is cleared again so that CopyRect is judged alone. This also resets
      // FillColour, which is why the colour is checked before it.
      demo::ClearSurface(0);
      demo::CopyRect(surface, picture, r.x0, r.y0, r.x1, r.y1);
      EXPECT_EQ(ChangedPixels(surface, 0), r.pixels);
    }
  });
}

TEST(DemoFills, PresentFrameIsOneMoveOf16000DoubleWordsAndEqualsTheFullRectangle) {
  DemoProbe probe;
  probe.Run([&] {
    FarPtr frame = Block(64000, 0);
    uint8_t* p = dos::HostPtr(frame);
    // i * 7 alone repeats every 256 bytes; adding the row number breaks that, so a copy displaced
    // by 256 bytes would not match.
    for (int i = 0; i < 64000; ++i) p[i] = uint8_t(i * 7 + i / 320);
    demo::SetGraphicsMode();
    probe.recorder().ops.clear();
    demo::PresentFrame(frame);
    EXPECT_EQ(probe.recorder().ops, (std::vector<StringOp>{{'M', {0xA000, 0}, 16000, 4}}));
    uint8_t* video = probe.machine().memory().At(0xA000, 0);
    EXPECT_EQ(std::memcmp(video, p, 64000), 0);
    // Without this wipe the second comparison would pass on what PresentFrame left.
    std::memset(video, 0, 64000);
    demo::PresentRect(frame, 0, 0, 320, 200);
    EXPECT_EQ(std::memcmp(video, p, 64000), 0);
  });
}

}  // namespace
}  // namespace demo_test
