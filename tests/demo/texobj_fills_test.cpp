#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "demo/gfx/image_buffer.h"
#include "demo/gfx/screen.h"
#include "demo/texobj/shade_table.h"
#include "demo/texobj/textured_fills.h"
#include "doslib/far_memory.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

using demo::PolyCorner;

constexpr uint8_t kUntouched = 0xEE;

// A frame buffer to draw into, a texture and a shade table made of functions,
// so that a pixel tells which texel or which light level it came from.
class FillBench {
 public:
  FillBench(uint16_t textureHeight, std::function<uint8_t(int row, int column)> texel,
            std::function<uint8_t(int level, int colour)> shade) {
    demo::MarkEmpty(frame_);
    demo::MarkEmpty(texture_);
    EXPECT_EQ(demo::AllocImagePixels(frame_, 320, 200), 1);
    EXPECT_EQ(demo::AllocImagePixels(texture_, 256, textureHeight), 1);
    uint8_t* t = dos::HostPtr(texture_.pixels);
    const int32_t bytes = demo::ImageBlockBytes(256, textureHeight);
    for (int32_t i = 0; i < bytes; ++i) t[i] = texel(int(i / 256), int(i % 256));
    for (int i = 0; i < 32768; ++i) table_[size_t(i)] = shade(i / 256, i % 256);
  }
  ~FillBench() {
    demo::ShadeTable = nullptr;
    demo::FreeImage(frame_);
    demo::FreeImage(texture_);
  }

  void Fill(bool clipped, std::vector<PolyCorner> corners) {
    std::memset(dos::HostPtr(frame_.pixels), kUntouched, 64000);
    demo::ShadeTable = table_.data();
    demo::SetDrawSurface(frame_.pixels);
    corners.push_back(corners.front());
    const int16_t n = int16_t(corners.size());
    if (clipped)
      demo::FillTexturedPolygonClipped(n, corners.data(), texture_);
    else
      demo::FillTexturedPolygon(n, corners.data(), texture_);
  }
  uint8_t At(int x, int y) const { return dos::HostPtr(frame_.pixels)[y * 320 + x]; }
  std::vector<uint8_t> Frame() const {
    const uint8_t* p = dos::HostPtr(frame_.pixels);
    return {p, p + 64000};
  }
  // Rows (of column x) that were drawn.
  std::vector<int> DrawnRows(int x) const {
    std::vector<int> rows;
    for (int y = 0; y < 200; ++y)
      if (At(x, y) != kUntouched) rows.push_back(y);
    return rows;
  }
  int DrawnInRow(int y) const {
    int n = 0;
    for (int x = 0; x < 320; ++x) n += At(x, y) != kUntouched;
    return n;
  }
  uint8_t LastTexel() const {
    return dos::HostPtr(texture_.pixels)[demo::ImageBlockBytes(256, texture_.height) - 1];
  }

 private:
  demo::ImageBuffer frame_, texture_;
  std::array<uint8_t, 32768> table_{};
};

// Pixels show the texture column; texels are their column, the table passes
// them through.
uint8_t TexelColumn(int, int column) {
  return uint8_t(column);
}
uint8_t TexelRow(int row, int) {
  return uint8_t(row);
}
uint8_t PassColour(int, int colour) {
  return uint8_t(colour);
}
uint8_t ShowLevel(int level, int) {
  return uint8_t(level);
}

// A rectangle with the given columns and rows, left and right ends carrying
// their own light and texture column.
std::vector<PolyCorner> Box(int16_t x0, int16_t x1, int16_t y0, int16_t y1, int16_t leftLight,
                            int16_t rightLight, int16_t leftU, int16_t rightU) {
  return {{x0, y0, leftLight, leftU, 0},
          {x1, y0, rightLight, rightU, 0},
          {x1, y1, rightLight, rightU, 0},
          {x0, y1, leftLight, leftU, 0}};
}

TEST(DemoTexturedFills, RowsAndSpansEachFillerDraws) {
  struct Case {
    const char* what;
    std::vector<PolyCorner> corners;
    int column;  // whose drawn rows are compared
    std::vector<int> fastRows, clippedRows;
  };
  auto rows = [](int from, int to) {
    std::vector<int> r;
    for (int y = from; y <= to; ++y) r.push_back(y);
    return r;
  };
  const Case cases[] = {
      {"rows 10 to 20: the bottom row only clipped", Box(50, 90, 10, 20, 50, 50, 0, 0), 70,
       rows(10, 19), rows(10, 20)},
      {"a one-pixel-wide column: drawn fast, skipped clipped",
       {{50, 10, 50, 0, 0}, {50, 20, 50, 0, 0}},
       50,
       rows(10, 19),
       {}},
      {"all corners on one row: nothing fast, the row clipped",
       {{10, 30, 50, 0, 0}, {40, 30, 50, 0, 0}},
       25,
       {},
       {30}},
      {"a span from column 319 is skipped clipped",
       {{319, 30, 50, 0, 0}, {400, 30, 50, 0, 0}, {400, 40, 50, 0, 0}, {319, 40, 50, 0, 0}},
       319,
       {},
       {}},
      {"a span past the right edge ends at column 319",
       {{300, 30, 50, 0, 0}, {400, 30, 50, 0, 0}, {400, 40, 50, 0, 0}, {300, 40, 50, 0, 0}},
       319,
       rows(30, 40),  // off the screen, so the fast filler clips too
       rows(30, 40)},
  };
  DemoProbe probe;
  probe.Run([&] {
    FillBench bench(256, TexelColumn, ShowLevel);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      bench.Fill(false, c.corners);
      EXPECT_EQ(bench.DrawnRows(c.column), c.fastRows) << "fast";
      bench.Fill(true, c.corners);
      EXPECT_EQ(bench.DrawnRows(c.column), c.clippedRows) << "clipped";
    }
    // Right of the screen nothing wraps into the next row's first pixels.
    bench.Fill(true, cases[4].corners);
    EXPECT_EQ(bench.DrawnInRow(35), 20);
    EXPECT_EQ(bench.At(0, 36), kUntouched);
    // The one row of a flat polygon: columns 10 .. 40.
    bench.Fill(true, cases[2].corners);
    EXPECT_EQ(bench.DrawnInRow(30), 31);
  });
}

TEST(DemoTexturedFills, SpanStepsWrapAndDivideByEachFillersCount) {
  struct Case {
    const char* what;
    bool clipped;
    bool showLevel;  // else the texture column
    std::vector<PolyCorner> corners;
    std::vector<std::pair<int, uint8_t>> pixels;  // (column, value) on row 55
  };
  const Case cases[] = {
      // (210 - 10) * 256 = 51200 wraps to -14336: step -143, leftwards through 0.
      {"texture 10 to 210 over 100 pixels",
       false,
       false,
       Box(100, 199, 50, 60, 50, 50, 10, 210),
       {{100, 10}, {117, 0}, {118, 255}, {150, 238}, {199, 210}}},
      {"light 0 to 100 over 101 pixels, fast: 25600 / 101 = 253",
       false,
       true,
       Box(100, 200, 50, 60, 0, 100, 0, 0),
       {{100, 0}, {101, 0}, {102, 1}, {200, 98}}},
      {"light 0 to 100 over 101 pixels, clipped: 25600 / 100 = 256",
       true,
       true,
       Box(100, 200, 50, 60, 0, 100, 0, 0),
       {{100, 0}, {101, 1}, {102, 2}, {200, 100}}},
      // Cut at the left edge, the span keeps its off-screen end's texel 0 at
      // column 0 and steps over the visible part alone: 100 * 256 / 100.
      {"values of the real end where the screen cuts the span",
       true,
       false,
       Box(-100, 100, 50, 60, 50, 50, 0, 100),
       {{0, 0}, {50, 50}, {100, 100}}},
  };
  DemoProbe probe;
  probe.Run([&] {
    FillBench columns(256, TexelColumn, PassColour);
    FillBench levels(256, TexelColumn, ShowLevel);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      FillBench& bench = c.showLevel ? levels : columns;
      bench.Fill(c.clipped, c.corners);
      for (auto [x, value] : c.pixels) EXPECT_EQ(bench.At(x, 55), value) << "column " << x;
    }
  });
}

TEST(DemoTexturedFills, NoReadOutsideTheTextureOrTheTable) {
  DemoProbe probe;
  probe.Run([&] {
    // 10 rows: texture rows 10 .. 200 lie past the block and read its last byte.
    FillBench shortTexture(10, TexelRow, PassColour);
    std::vector<PolyCorner> down = {
        {100, 10, 50, 0, 0}, {120, 10, 50, 0, 0}, {120, 110, 50, 0, 200}, {100, 110, 50, 0, 200}};
    shortTexture.Fill(false, down);
    EXPECT_EQ(shortTexture.At(110, 10), 0);
    EXPECT_EQ(shortTexture.At(110, 14), 8);  // two texture rows per screen row
    for (int y : {16, 60, 109}) EXPECT_EQ(shortTexture.At(110, y), shortTexture.LastTexel()) << y;

    // A 256 x 256 picture's block lacks texels (255, 254) and (255, 255).
    FillBench full(
        256, [](int row, int column) { return uint8_t(row ^ column); }, PassColour);
    full.Fill(false, {{10, 10, 50, 255, 255}, {20, 10, 50, 255, 255}, {20, 20, 50, 255, 255}});
    EXPECT_EQ(full.At(19, 10), full.LastTexel());
    EXPECT_EQ(full.LastTexel(), 255 ^ 253);

    // Levels past the table's 128 rows read its last row.
    FillBench levels(256, TexelColumn, ShowLevel);
    levels.Fill(false, Box(10, 20, 10, 20, 200, 200, 0, 0));
    EXPECT_EQ(levels.At(15, 15), 127);
  });
}

TEST(DemoTexturedFills, TheFastFillerGivenACornerOffTheScreenClips) {
  DemoProbe probe;
  probe.Run([&] {
    FillBench bench(256, TexelColumn, ShowLevel);
    const std::vector<PolyCorner> corners = {
        {-40, -30, 0, 0, 0}, {250, 20, 100, 200, 50}, {380, 240, 60, 20, 250}};
    bench.Fill(true, corners);
    const std::vector<uint8_t> clipped = bench.Frame();
    bench.Fill(false, corners);
    EXPECT_EQ(bench.Frame(), clipped);
    EXPECT_GT(bench.DrawnInRow(100), 100);
  });
}

TEST(DemoTexturedFills, WithoutATableOrATextureBlockItIsAnInternalError) {
  for (bool table : {false, true}) {
    SCOPED_TRACE(table ? "empty texture" : "no shade table");
    DemoProbe probe;
    int code = probe.RunUntilExit([&] {
      static uint8_t someTable[32768];
      demo::ShadeTable = table ? someTable : nullptr;
      demo::ImageBuffer texture;
      demo::MarkEmpty(texture);
      if (!table) demo::AllocImagePixels(texture, 256, 10);
      const PolyCorner corners[] = {
          {1, 1, 0, 0, 0}, {9, 1, 0, 0, 0}, {9, 9, 0, 0, 0}, {1, 1, 0, 0, 0}};
      demo::FillTexturedPolygon(4, corners, texture);
    });
    EXPECT_EQ(code, 255);
    EXPECT_NE(probe.console.find("Error interno\r\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace demo_test
