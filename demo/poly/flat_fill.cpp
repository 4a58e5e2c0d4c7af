#include "demo/poly/flat_fill.h"

#include <cstring>

#include "demo/gfx/screen.h"
#include "demo/poly/edge_walk.h"
#include "demo/poly/span_table.h"
#include "doslib/far_memory.h"

namespace demo {

namespace {

void Widen(SpanRow& span, int16_t v) {
  if (v < span.left) span.left = v;
  if (v > span.right) span.right = v;
}

// Past the left edge only the left end moves, past the right edge only the
// right end: a row that lies wholly off one side ends up empty.
void WidenClamped(SpanRow& span, int16_t v) {
  if (v < 0) {
    span.left = 0;
  } else if (v > 319) {
    span.right = 319;
  } else {
    Widen(span, v);
  }
}

void ClearRows(RowRange rows) {
  for (int32_t y = rows.first; y <= rows.last; ++y) SpanTable[y] = {320, 0};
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

}  // namespace

void WalkEdge(int16_t row, int16_t column) {
  int16_t r0 = WalkPosition.row;
  int16_t c0 = WalkPosition.column;
  if (r0 == row) {
    Widen(SpanTable[r0], c0);
    Widen(SpanTable[r0], column);
    WalkPosition.column = column;
    return;
  }
  RowWalk walk = ScreenRows(r0, row, true);
  EdgeStepper x = EdgeStepper::Between(c0, column, walk.dy);
  for (int32_t k = 0, r = r0; k <= walk.dy; ++k, r += walk.direction) {
    Widen(SpanTable[r], x.Whole());
    x.Advance();
  }
}

void WalkEdgeClipped(int16_t row, int16_t column) {
  int16_t r0 = WalkPosition.row;
  int16_t c0 = WalkPosition.column;
  if (r0 == row) {
    if (r0 >= 0 && r0 <= 199) {
      WidenClamped(SpanTable[r0], c0);
      WidenClamped(SpanTable[r0], column);
    }
    WalkPosition.column = column;
    return;
  }
  RowWalk walk = ScreenRows(r0, row, true);
  EdgeStepper x = EdgeStepper::Between(c0, column, walk.dy);
  x.Skip(walk.kFirst);
  for (int32_t k = walk.kFirst; k <= walk.kLast; ++k) {
    WidenClamped(SpanTable[r0 + walk.direction * k], x.Whole());
    x.Advance();
  }
}

void FillFlatPolygon(int16_t n, const FlatPoint* points) {
  if (n < 1) return;
  if (!AllCornersOnScreen(n, points)) {
    FillFlatPolygonClipped(n, points);
    return;
  }
  RowRange rows = PolygonRows(n, points, false);
  ClearRows(rows);
  WalkPosition = {points[0].row, points[0].column};
  for (int16_t k = 1; k < n; ++k) {
    WalkEdge(points[k].row, points[k].column);
    WalkPosition = {points[k].row, points[k].column};
  }
  FillRows(rows, false);
}

void FillFlatPolygonClipped(int16_t n, const FlatPoint* points) {
  if (n < 1) return;
  RowRange rows = PolygonRows(n, points, true);
  ClearRows(rows);
  WalkPosition = {points[0].row, points[0].column};
  for (int16_t k = 1; k < n; ++k) {
    if (CornerOnScreen(points[k - 1]) && CornerOnScreen(points[k])) {
      WalkEdge(points[k].row, points[k].column);
    } else {
      WalkEdgeClipped(points[k].row, points[k].column);
    }
    WalkPosition = {points[k].row, points[k].column};
  }
  FillRows(rows, true);
}

}  // namespace demo
