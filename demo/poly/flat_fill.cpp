#include "demo/poly/flat_fill.h"

#include <cstring>
#include <type_traits>

#include "demo/gfx/screen.h"
#include "demo/poly/edge_walk.h"
#include "demo/poly/span_table.h"
#include "doslib/far_memory.h"

namespace demo {

namespace {

// Unclipped: a row widens to take the column as it stands.
struct Widened {
  static void Update(SpanRow& span, int16_t v) {
    if (v < span.left) span.left = v;
    if (v > span.right) span.right = v;
  }
};
// Clipped: past the left edge only the left end moves, past the right edge only
// the right end, so a row that lies wholly off one side ends up empty.
struct WidenedWithinScreen {
  static void Update(SpanRow& span, int16_t v) {
    if (v < 0) {
      span.left = 0;
    } else if (v > 319) {
      span.right = 319;
    } else {
      Widened::Update(span, v);
    }
  }
};

// From WalkPosition to (row, column), both end rows included; the clipped walk
// touches screen rows only.
template <bool kClipped>
void WalkFlatEdge(int16_t row, int16_t column) {
  using Store = std::conditional_t<kClipped, WidenedWithinScreen, Widened>;
  const int16_t r0 = WalkPosition.row;
  const int16_t c0 = WalkPosition.column;
  if (r0 == row) {
    if (!kClipped || (r0 >= 0 && r0 <= 199)) {
      Store::Update(SpanTable[r0], c0);
      Store::Update(SpanTable[r0], column);
    }
    WalkPosition.column = column;
    return;
  }
  const RowWalk walk = ScreenRows(r0, row, true);
  EdgeStepper x = EdgeStepper::Between(c0, column, walk.dy);
  // The fast walk's corners are on the screen: every row of the edge is.
  const int32_t first = kClipped ? walk.kFirst : 0;
  const int32_t last = kClipped ? walk.kLast : walk.dy;
  x.Skip(first);
  for (int32_t k = first; k <= last; ++k) {
    Store::Update(SpanTable[r0 + walk.direction * k], x.Whole());
    x.Advance();
  }
}

void ClearRows(RowRange rows) {
  for (int32_t y = rows.first; y <= rows.last; ++y) {
    SpanTable[y].left = 320;
    SpanTable[y].right = 0;
  }
}

void FillRows(RowRange rows, bool skipSinglePixels) {
  uint8_t* surface = dos::HostPtr(DrawSurface);
  for (int32_t y = rows.first; y <= rows.last; ++y) {
    SpanRow span = SpanTable[y];
    if (span.right < span.left || (skipSinglePixels && span.right == span.left)) continue;
    std::memset(surface + y * kScreenWidth + span.left, FillColour,
                size_t(span.right - span.left + 1));
  }
}

// The clipped fill too walks an edge with both ends on the screen the fast way,
// and it leaves out rows of a single pixel.
template <bool kClipped>
void FillFlat(int16_t n, const FlatPoint* points) {
  const RowRange rows = PolygonRows(n, points, kClipped);
  ClearRows(rows);
  WalkPosition = {points[0].row, points[0].column};
  for (int16_t k = 1; k < n; ++k) {
    if (!kClipped || (CornerOnScreen(points[k - 1]) && CornerOnScreen(points[k]))) {
      WalkFlatEdge<false>(points[k].row, points[k].column);
    } else {
      WalkFlatEdge<true>(points[k].row, points[k].column);
    }
    WalkPosition = {points[k].row, points[k].column};
  }
  FillRows(rows, kClipped);
}

}  // namespace

void WalkEdge(int16_t row, int16_t column) {
  WalkFlatEdge<false>(row, column);
}

void WalkEdgeClipped(int16_t row, int16_t column) {
  WalkFlatEdge<true>(row, column);
}

void FillFlatPolygon(int16_t n, const FlatPoint* points) {
  if (n < 1) return;
  if (!AllCornersOnScreen(n, points)) return FillFlatPolygonClipped(n, points);
  FillFlat<false>(n, points);
}

void FillFlatPolygonClipped(int16_t n, const FlatPoint* points) {
  if (n < 1) return;
  FillFlat<true>(n, points);
}

}  // namespace demo
