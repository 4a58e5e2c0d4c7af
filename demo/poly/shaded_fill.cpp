#include "demo/poly/shaded_fill.h"

#include "demo/gfx/screen.h"
#include "demo/poly/edge_walk.h"
#include "demo/poly/span_table.h"
#include "doslib/far_memory.h"

namespace demo {

namespace {

// On equal columns the colour written first stays.
void Widen(int32_t y, int16_t v, uint16_t colour) {
  SpanRow& span = SpanTable[y];
  if (span.left > v) {
    span.left = v;
    SpanColourTable[y].left = colour;
  }
  if (span.right < v) {
    span.right = v;
    SpanColourTable[y].right = colour;
  }
}

// Off the screen the stored end is held to 0 on the left and 320 on the right;
// 320 marks a span that runs past the right edge.
void WidenClamped(int32_t y, int16_t v, uint16_t colour) {
  SpanRow& span = SpanTable[y];
  if (span.left > v) {
    span.left = v < 0 ? int16_t(0) : v;
    SpanColourTable[y].left = colour;
  }
  if (span.right < v) {
    span.right = v > 320 ? int16_t(320) : v;
    SpanColourTable[y].right = colour;
  }
}

void ClearRows(RowRange rows, int16_t right) {
  for (int32_t y = rows.first; y <= rows.last; ++y) SpanTable[y] = {319, right};
}

// Rows r0..r1 both included, every value as it comes.
void WalkShadedEdge(const ShadedPoint& from, const ShadedPoint& to) {
  if (from.row == to.row) {
    Widen(from.row, from.column, from.colour);
    Widen(from.row, to.column, to.colour);
    return;
  }
  RowWalk walk = ScreenRows(from.row, to.row, true);
  EdgeStepper x = EdgeStepper::Between(from.column, to.column, walk.dy);
  EdgeStepper k = EdgeStepper::Between(int16_t(from.colour), int16_t(to.colour), walk.dy);
  for (int32_t step = 0, r = from.row; step <= walk.dy; ++step, r += walk.direction) {
    Widen(r, x.Whole(), uint16_t(k.Whole()));
    x.Advance();
    k.Advance();
  }
}

// Only rows 0..199 and never the end row, where the next edge starts; a
// horizontal edge therefore touches nothing.
void WalkShadedEdgeClipped(const ShadedPoint& from, const ShadedPoint& to) {
  if (from.row == to.row) return;
  RowWalk walk = ScreenRows(from.row, to.row, false);
  EdgeStepper x = EdgeStepper::Between(from.column, to.column, walk.dy);
  EdgeStepper k = EdgeStepper::Between(int16_t(from.colour), int16_t(to.colour), walk.dy);
  x.Skip(walk.kFirst);
  k.Skip(walk.kFirst);
  for (int32_t step = walk.kFirst; step <= walk.kLast; ++step) {
    WidenClamped(from.row + walk.direction * step, x.Whole(), uint16_t(k.Whole()));
    x.Advance();
    k.Advance();
  }
}

}  // namespace

void DrawShadedSpan(uint8_t* dest, int16_t n, int16_t pixels, uint8_t c0, uint8_t c1) {
  if (n <= 0) return;
  int16_t rise = int16_t((c1 - c0) * 256);
  uint16_t step = uint16_t(int16_t(rise / n));
  uint16_t colour = uint16_t(c0 * 256 + 127);
  for (int16_t i = 0; i < pixels; ++i) {
    dest[i] = uint8_t(colour >> 8);
    colour = uint16_t(colour + step);
  }
}

void FillShadedPolygon(int16_t n, const ShadedPoint* points) {
  if (n < 1) return;
  if (!AllCornersOnScreen(n, points)) {
    FillShadedPolygonClipped(n, points);
    return;
  }
  RowRange rows = PolygonRows(n, points, false);
  ClearRows(rows, 0);
  for (int16_t k = 1; k < n; ++k) {
    WalkPosition = {points[k - 1].row, points[k - 1].column};
    WalkShadedEdge(points[k - 1], points[k]);
  }
  WalkPosition = {points[n - 1].row, points[n - 1].column};
  uint8_t* surface = dos::HostPtr(DrawSurface);
  for (int32_t y = rows.first; y < rows.last; ++y) {
    SpanRow span = SpanTable[y];
    int16_t width = int16_t(span.right - span.left + 1);
    DrawShadedSpan(surface + y * kScreenWidth + span.left, width, width,
                   uint8_t(SpanColourTable[y].left), uint8_t(SpanColourTable[y].right));
  }
}

void FillShadedPolygonClipped(int16_t n, const ShadedPoint* points) {
  if (n < 1) return;
  RowRange rows = PolygonRows(n, points, true);
  ClearRows(rows, -1);
  for (int16_t k = 1; k < n; ++k) {
    WalkPosition = {points[k - 1].row, points[k - 1].column};
    if (CornerOnScreen(points[k - 1]) && CornerOnScreen(points[k])) {
      WalkShadedEdge(points[k - 1], points[k]);
    } else {
      WalkShadedEdgeClipped(points[k - 1], points[k]);
    }
  }
  WalkPosition = {points[n - 1].row, points[n - 1].column};
  uint8_t* surface = dos::HostPtr(DrawSurface);
  for (int32_t y = rows.first; y < rows.last; ++y) {
    SpanRow span = SpanTable[y];
    int16_t width = int16_t(span.right - span.left + 1);
    if (span.right < 0 || span.left >= 319 || width <= 0) continue;
    int16_t pixels = span.right >= 320 ? int16_t(319 - span.left) : width;
    DrawShadedSpan(surface + y * kScreenWidth + span.left, width, pixels,
                   uint8_t(SpanColourTable[y].left), uint8_t(SpanColourTable[y].right));
  }
}

}  // namespace demo
