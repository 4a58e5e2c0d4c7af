#include <string>
#include <vector>

#include "demo/gfx/screen.h"
#include "demo/poly/flat_fill.h"
#include "demo/poly/shaded_fill.h"
#include "demo/poly/span_table.h"
#include "tests/demo/demo_probe.h"
#include "tests/demo/poly_test_support.h"

namespace demo_test {
namespace {

using demo::FlatPoint;
using demo::ShadedPoint;
using RowPaint = GuardedSurface::RowPaint;

enum class Fill { kFlat, kFlatClipped, kShaded, kShadedClipped };

const char* Name(Fill fill) {
  switch (fill) {
    case Fill::kFlat:
      return "flat";
    case Fill::kFlatClipped:
      return "flat clipped";
    case Fill::kShaded:
      return "shaded";
    case Fill::kShadedClipped:
      return "shaded clipped";
  }
  return "";
}

// A corner as (row, column); the polygon is closed here.
struct Corner {
  int16_t row, column;
};

void Draw(Fill fill, std::vector<Corner> corners, uint16_t colour = 9) {
  corners.push_back(corners.front());
  std::vector<FlatPoint> flat;
  std::vector<ShadedPoint> shaded;
  for (Corner c : corners) {
    flat.push_back({c.row, c.column});
    shaded.push_back({c.column, c.row, colour});
  }
  demo::FillColour = uint8_t(colour);
  int16_t n = int16_t(corners.size());
  switch (fill) {
    case Fill::kFlat:
      demo::FillFlatPolygon(n, flat.data());
      break;
    case Fill::kFlatClipped:
      demo::FillFlatPolygonClipped(n, flat.data());
      break;
    case Fill::kShaded:
      demo::FillShadedPolygon(n, shaded.data());
      break;
    case Fill::kShadedClipped:
      demo::FillShadedPolygonClipped(n, shaded.data());
      break;
  }
}

std::vector<int> PaintedRowNumbers(const GuardedSurface& surface) {
  std::vector<int> rows;
  for (int r = 0; r < 200; ++r) {
    if (surface.Row(r).count) rows.push_back(r);
  }
  return rows;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> rows;
  for (int r = first; r <= last; ++r) rows.push_back(r);
  return rows;
}

// Two corners on row 10 and one on row 20: the flat fills cover rows 10..20,
// the shaded fills leave out the bottom row. Row 20 is a single point, which
// the clipped flat fill skips.
TEST(PolyFills, TriangleRowsAndSpansOfEachFill) {
  struct Case {
    Fill fill;
    std::vector<int> rows;
    RowPaint row15;
  };
  const Case cases[] = {
      {Fill::kFlat, Range(10, 20), {75, 125, 51}},
      {Fill::kFlatClipped, Range(10, 19), {75, 125, 51}},
      {Fill::kShaded, Range(10, 19), {75, 125, 51}},
      {Fill::kShadedClipped, Range(10, 19), {75, 125, 51}},
  };
  DemoProbe probe;
  probe.Run([&] {
    GuardedSurface surface;
    for (const Case& c : cases) {
      SCOPED_TRACE(Name(c.fill));
      surface.Clear(0);
      Draw(c.fill, {{10, 50}, {10, 150}, {20, 100}});
      EXPECT_EQ(PaintedRowNumbers(surface), c.rows);
      EXPECT_EQ(surface.Row(15), c.row15);
      EXPECT_EQ(surface.Row(10), (RowPaint{50, 150, 101}));
      EXPECT_EQ(surface.At(15, 100), 9);
    }
  });
}

// A row whose span is one pixel wide is drawn by the fast flat fill only.
TEST(PolyFills, OnePixelRowsDrawnByTheFastFlatFillOnly) {
  struct Case {
    Fill fill;
    RowPaint top;
  };
  const Case cases[] = {
      {Fill::kFlat, {50, 50, 1}},
      {Fill::kFlatClipped, {}},
  };
  DemoProbe probe;
  probe.Run([&] {
    GuardedSurface surface;
    for (const Case& c : cases) {
      SCOPED_TRACE(Name(c.fill));
      surface.Clear(0);
      Draw(c.fill, {{10, 50}, {20, 40}, {20, 60}});
      EXPECT_EQ(surface.Row(10), c.top);
      EXPECT_EQ(surface.Row(20), (RowPaint{40, 60, 21}));
    }
  });
}

// Rows whose edge points all lie past one screen edge end up empty: (0, 0)
// past the left edge, skipped as one pixel; (320, 319) past the right.
TEST(PolyFills, ClippedFlatRowsPastTheLeftAndRightEdges) {
  struct Case {
    const char* name;
    std::vector<Corner> corners;
    struct {
      int16_t left, right;
    } row10;  // the row's ends in the span table
    RowPaint paint10, paint40;
  };
  const Case cases[] = {
      {"left", {{0, -100}, {0, -50}, {50, 50}, {50, -100}}, {0, 0}, {}, {0, 30, 31}},
      {"right", {{0, 420}, {0, 370}, {50, 270}, {50, 420}}, {320, 319}, {}, {290, 319, 30}},
      {"both",
       {{0, -100}, {0, 420}, {50, 420}, {50, -100}},
       {0, 319},
       {0, 319, 320},
       {0, 319, 320}},
  };
  DemoProbe probe;
  probe.Run([&] {
    GuardedSurface surface;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      surface.Clear(0);
      Draw(Fill::kFlatClipped, c.corners);
      EXPECT_EQ(demo::SpanTable[10].left, c.row10.left);
      EXPECT_EQ(demo::SpanTable[10].right, c.row10.right);
      EXPECT_EQ(surface.Row(10), c.paint10);
      EXPECT_EQ(surface.Row(40), c.paint40);
      EXPECT_TRUE(surface.GuardsIntact());
    }
  });
}

// Past the right edge a shaded row stops at column 318; a row that begins at
// column 319 is not painted; past the left edge rows start at column 0.
TEST(PolyFills, ClippedShadedRowsAtTheScreenEdges) {
  struct Case {
    const char* name;
    std::vector<Corner> corners;
    RowPaint row5;
  };
  const Case cases[] = {
      {"crossing the right edge", {{0, 300}, {0, 400}, {10, 400}, {10, 300}}, {300, 318, 19}},
      {"starting at column 319", {{0, 319}, {0, 400}, {10, 400}, {10, 319}}, {}},
      {"crossing the left edge", {{0, -50}, {0, 20}, {10, 20}, {10, -50}}, {0, 20, 21}},
      {"wholly left", {{0, -90}, {0, -20}, {10, -20}, {10, -90}}, {}},
      {"wholly below", {{200, 10}, {200, 90}, {300, 90}, {300, 10}}, {}},
  };
  DemoProbe probe;
  probe.Run([&] {
    GuardedSurface surface;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      surface.Clear(0);
      Draw(Fill::kShadedClipped, c.corners);
      EXPECT_EQ(surface.Row(5), c.row5);
      EXPECT_EQ(surface.Row(10), RowPaint{});
      EXPECT_TRUE(surface.GuardsIntact());
    }
  });
}

std::vector<int> Pixels(const GuardedSurface& surface, int row, int first, int count) {
  std::vector<int> pixels;
  for (int c = first; c < first + count; ++c) pixels.push_back(surface.At(row, c));
  return pixels;
}

// 8.8 colour steps along a row: 10 to 20 over 11 pixels starts at 0A7Fh and
// adds 00E8h, so the high byte repeats once; only the low 8 bits of a colour
// value reach the pixels.
TEST(PolyFills, ShadedSpansStepInEightDotEight) {
  const std::vector<int> tenToTwenty = {10, 11, 12, 13, 14, 15, 15, 16, 17, 18, 19};
  DemoProbe probe;
  probe.Run([&] {
    GuardedSurface surface;
    uint8_t* row = surface.Pixels();
    demo::DrawShadedSpan(row, 11, 11, 10, 20);
    EXPECT_EQ(Pixels(surface, 0, 0, 11), tenToTwenty);

    for (Fill fill : {Fill::kShaded, Fill::kShadedClipped}) {
      SCOPED_TRACE(Name(fill));
      surface.Clear(0);
      const ShadedPoint quad[] = {{10, 0, 10}, {20, 0, 20}, {20, 5, 20}, {10, 5, 10}, {10, 0, 10}};
      (fill == Fill::kShaded ? demo::FillShadedPolygon : demo::FillShadedPolygonClipped)(5, quad);
      EXPECT_EQ(Pixels(surface, 2, 10, 11), tenToTwenty);
      EXPECT_EQ(surface.PaintedRows(), 5);

      surface.Clear(0);
      Draw(fill, {{0, 0}, {0, 9}, {4, 9}, {4, 0}}, 300);
      EXPECT_EQ(Pixels(surface, 1, 0, 10), std::vector<int>(10, 44));
    }
  });
}

// Corners anywhere in 16 bits: the clipped fills keep to the screen (the fast
// fills hand such polygons to them), and a
// polygon around the whole screen covers it (the shaded fill short of its last
// column, 319, and its last row, 199, which are never painted clipped).
TEST(PolyFills, ClippedFillsKeepToTheScreenWhateverTheCorners) {
  struct Case {
    const char* name;
    std::vector<Corner> corners;
    int flatPixels;  // -1: any
    int shadedPixels;
  };
  const Case cases[] = {
      {"around the screen", {{-30000, -30000}, {-30000, 30000}, {30000, 0}}, 64000, 199 * 319},
      {"extreme corners",
       {{-32768, -32768}, {-32768, 32767}, {32767, 32767}, {32767, -32768}},
       -1,
       -1},
      {"wrapping column difference", {{-100, -30000}, {300, 30000}, {300, -30000}}, -1, -1},
      {"far above", {{-32768, 0}, {-32000, 319}, {-1, 100}}, 0, 0},
      {"far below", {{200, 0}, {32767, 319}, {32000, 100}}, 0, 0},
      {"far right", {{0, 320}, {199, 32767}, {100, 400}}, 0, 0},
      {"sliver down the left edge", {{-500, -1}, {700, 0}, {700, -1}}, -1, -1},
  };
  DemoProbe probe;
  probe.Run([&] {
    GuardedSurface surface;
    for (const Case& c : cases) {
      for (Fill fill : {Fill::kFlat, Fill::kFlatClipped, Fill::kShaded, Fill::kShadedClipped}) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << Name(fill));
        surface.Clear(0);
        Draw(fill, c.corners);
        bool flat = fill == Fill::kFlat || fill == Fill::kFlatClipped;
        int pixels = flat ? c.flatPixels : c.shadedPixels;
        if (pixels >= 0) {
          EXPECT_EQ(surface.PaintedPixels(), pixels);
        }
        EXPECT_TRUE(surface.GuardsIntact());
      }
    }
  });
}

}  // namespace
}  // namespace demo_test
