// The Gouraud fill's kernels against its straightforward form: every span width
// and colour pair pixel by pixel, and many polygons of the objects' sizes (and
// clipped ones of any size) frame by frame with the span tables they leave.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "demo/poly/flat_fill.h"
#include "demo/poly/shaded_fill.h"
#include "demo/poly/span_table.h"
#include "tests/demo/demo_probe.h"
#include "tests/demo/poly_test_support.h"
#include "tests/demo/shaded_fill_literal.h"

namespace demo_test {
namespace {

// 16-bit accumulator, a pixel its high byte, as the reference walks it.
void LiteralSpan(uint8_t* dest, int n, int pixels, uint8_t c0, uint8_t c1) {
  uint16_t step = uint16_t(int16_t(int16_t((c1 - c0) * 256) / n));
  uint16_t colour = uint16_t(c0 * 256 + 127);
  for (int i = 0; i < pixels; ++i) {
    dest[i] = uint8_t(colour >> 8);
    colour = uint16_t(colour + step);
  }
}

// Every width the screen holds, every end colour against a few start colours
// (the step depends on their difference only), and runs cut short as the
// clipped fill cuts them; the bytes around a run stay as they were.
TEST(ShadedKernels, SpansEqualTheAccumulatorPixelByPixel) {
  constexpr int kMargin = 16;
  std::vector<uint8_t> got(320 + 2 * kMargin), want(320 + 2 * kMargin);
  int mismatches = 0;
  for (int c0 : {0, 1, 10, 127, 128, 200, 255}) {
    for (int c1 = 0; c1 < 256; ++c1) {
      for (int n = 1; n <= 320; ++n) {
        for (int pixels : {n, n - 1, n / 2, 1, 7, 8, 9, 0}) {
          if (pixels < 0 || pixels > n) continue;
          std::memset(got.data(), 0xEE, got.size());
          std::memset(want.data(), 0xEE, want.size());
          demo::DrawShadedSpan(got.data() + kMargin, int16_t(n), int16_t(pixels), uint8_t(c0),
                               uint8_t(c1));
          LiteralSpan(want.data() + kMargin, n, pixels, uint8_t(c0), uint8_t(c1));
          if (got != want && ++mismatches <= 5) {
            ADD_FAILURE() << "c0 " << c0 << " c1 " << c1 << " n " << n << " pixels " << pixels;
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(ShadedKernels, NoSpanForNoWidth) {
  uint8_t row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int16_t n : {int16_t(0), int16_t(-1), int16_t(-300)})
    demo::DrawShadedSpan(row, n, 4, 10, 200);
  demo::DrawShadedSpan(row, 5, 0, 10, 200);
  demo::DrawShadedSpan(row, 5, -3, 10, 200);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 8), std::vector<uint8_t>({1, 2, 3, 4, 5, 6, 7, 8}));
}

struct PolygonKind {
  const char* name;
  bool clipped;
  int corners;          // before the closing repeat
  int spread;           // how far corners lie from the centre
  int lowest, highest;  // where the centre lies (both coordinates)
};

// The program's span table as the reference keeps its own, or back.
bool SameTables(const LiteralShadedFill& literal) {
  for (int y = 0; y < demo::kSpanRows; ++y) {
    const demo::SpanRow& row = demo::SpanTable[y];
    const LiteralShadedFill::Row& want = literal.spans[y];
    if (row.left != want.left || row.right != want.right || row.leftColour != want.leftColour ||
        row.rightColour != want.rightColour) {
      return false;
    }
  }
  return true;
}

void TakeTables(LiteralShadedFill& literal) {
  for (int y = 0; y < demo::kSpanRows; ++y) {
    const demo::SpanRow& row = demo::SpanTable[y];
    literal.spans[y] = {row.left, row.right, row.leftColour, row.rightColour};
  }
}

std::vector<demo::ShadedPoint> RandomPolygon(std::mt19937& random, const PolygonKind& kind) {
  std::uniform_int_distribution<int> centre(kind.lowest, kind.highest);
  std::uniform_int_distribution<int> offset(-kind.spread, kind.spread);
  std::uniform_int_distribution<int> colour(0, 0xFFFF), shade(0, 63), base(0, 3);
  std::uniform_int_distribution<int> column(0, 319), row(0, 199);
  int cx = centre(random), cy = centre(random);
  bool onScreen = !kind.clipped && kind.lowest >= 0;
  std::vector<demo::ShadedPoint> points;
  for (int k = 0; k < kind.corners; ++k) {
    int x = cx + offset(random), y = cy + offset(random);
    if (onScreen) {
      x = std::clamp(x, 0, 319);
      y = std::clamp(y, 0, 199);
    }
    // Mostly a palette base plus a shade, as the objects give them; now and
    // then any 16-bit value, which wraps in the steppers.
    uint16_t c =
        random() % 8 ? uint16_t(base(random) * 64 + shade(random)) : uint16_t(colour(random));
    points.push_back({int16_t(x), int16_t(y), c});
  }
  points.push_back(points.front());
  return points;
}

// Polygons one after another on the same surface and tables, so that a row
// end an edge does not move keeps what the fill before left in it.
TEST(ShadedKernels, PolygonsEqualTheStraightforwardFill) {
  const PolygonKind kinds[] = {
      {"small triangles on the screen", false, 3, 8, 10, 190},
      {"triangles on the screen", false, 3, 40, 0, 199},
      {"quadrilaterals on the screen", false, 4, 120, 0, 319},
      {"pentagons across the edges", true, 5, 200, -100, 420},
      {"far corners", true, 3, 30000, -2000, 2000},
      {"small triangles at the edges, fast fill", false, 3, 10, -10, 330},
  };
  DemoProbe probe;
  probe.Run([&] {
    GuardedSurface surface;
    std::vector<uint8_t> want(64000, 0);
    LiteralShadedFill literal;
    TakeTables(literal);
    std::mt19937 random(1994);
    for (const PolygonKind& kind : kinds) {
      SCOPED_TRACE(kind.name);
      int mismatches = 0;
      for (int i = 0; i < 3000; ++i) {
        std::vector<demo::ShadedPoint> points = RandomPolygon(random, kind);
        int16_t n = int16_t(points.size());
        (kind.clipped ? demo::FillShadedPolygonClipped : demo::FillShadedPolygon)(n, points.data());
        literal.Fill(n, points.data(), kind.clipped, want.data());
        bool same = std::memcmp(surface.Pixels(), want.data(), 64000) == 0 && SameTables(literal);
        if (!same && ++mismatches <= 3) ADD_FAILURE() << "polygon " << i;
        if (!same) {
          std::memcpy(want.data(), surface.Pixels(), 64000);
          TakeTables(literal);
        }
      }
      EXPECT_EQ(mismatches, 0);
      EXPECT_TRUE(surface.GuardsIntact());
    }
  });
}

// The single-colour fills share the span table and set only the rows' ends:
// a row end no shaded edge moves keeps the colour the last shaded fill left.
TEST(ShadedKernels, FlatFillsLeaveTheRowEndColours) {
  DemoProbe probe;
  probe.Run([&] {
    GuardedSurface surface;
    const demo::ShadedPoint shaded[] = {{10, 10, 20}, {60, 40, 50}, {20, 70, 35}, {10, 10, 20}};
    demo::FillShadedPolygon(4, shaded);
    demo::SpanRow before[demo::kSpanRows];
    std::memcpy(before, demo::SpanTable, sizeof before);
    const demo::FlatPoint flat[] = {{0, 0}, {100, 200}, {199, 5}, {0, 0}};
    demo::FillFlatPolygon(4, flat);
    demo::FillFlatPolygonClipped(4, flat);
    for (int y = 0; y < demo::kSpanRows; ++y) {
      EXPECT_EQ(demo::SpanTable[y].leftColour, before[y].leftColour) << "row " << y;
      EXPECT_EQ(demo::SpanTable[y].rightColour, before[y].rightColour) << "row " << y;
    }
  });
}

}  // namespace
}  // namespace demo_test
