#include "demo/poly/shaded_fill.h"

#include <type_traits>

#include "demo/gfx/screen.h"
#include "demo/poly/edge_walk.h"
#include "demo/poly/shade_run.h"
#include "demo/poly/span_table.h"
#include "doslib/far_memory.h"

namespace demo {

namespace {

// Runs of eight, and the last run ending at the span's end (over the previous
// one where the count is no multiple of eight).
[[gnu::always_inline]] inline void ShadedSpan(uint8_t* dest, int16_t n, int16_t pixels, uint8_t c0,
                                              uint8_t c1) {
  if (n <= 0 || pixels <= 0) return;
  int16_t rise = int16_t((c1 - c0) * 256);
  uint16_t step = uint16_t(int16_t(rise / n));
  uint16_t colour = uint16_t(c0 * 256 + 127);
  if (pixels < 8) return StoreFewPixels(dest, pixels, EightShades(colour, step));
  const int32_t count = pixels;
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    StoreEightPixels(dest + i, EightShades(colour, step));
    colour = uint16_t(colour + step * 8);
  }
  if (i < count) {
    colour = uint16_t(colour - step * (8 - (count - i)));
    StoreEightPixels(dest + count - 8, EightShades(colour, step));
  }
}

// On equal columns the colour written first stays.
template <typename Store>
void UpdateRow(int32_t y, int16_t v, uint16_t colour) {
  SpanRow& span = SpanTable[y];
  if (span.left > v) {
    span.left = Store::Left(v);
    span.leftColour = colour;
  }
  if (span.right < v) {
    span.right = Store::Right(v);
    span.rightColour = colour;
  }
}

void ClearRows(RowRange rows, int16_t right) {
  for (int32_t y = rows.first; y <= rows.last; ++y) {
    SpanTable[y].left = 319;
    SpanTable[y].right = right;
  }
}

// The unclipped walk (whose corners are all on the screen) takes rows r0..r1
// both included. The clipped one touches only rows 0..199 and never its end
// row, where the next edge starts; a horizontal edge therefore touches nothing.
template <bool kClipped>
[[gnu::always_inline]] inline void WalkShadedEdge(const ShadedPoint& from, const ShadedPoint& to) {
  using Store = std::conditional_t<kClipped, ColumnHeldToScreen, ColumnAsItStands>;
  if (from.row == to.row) {
    if (kClipped) return;
    UpdateRow<Store>(from.row, from.column, from.colour);
    UpdateRow<Store>(from.row, to.column, to.colour);
    return;
  }
  const RowWalk walk = ScreenRows(from.row, to.row, !kClipped);
  EdgeStepper x = EdgeStepper::Between(from.column, to.column, walk.dy);
  EdgeStepper k = EdgeStepper::Between(int16_t(from.colour), int16_t(to.colour), walk.dy);
  const int32_t first = kClipped ? walk.kFirst : 0;
  const int32_t last = kClipped ? walk.kLast : walk.dy;
  x.Skip(first);
  k.Skip(first);
  for (int32_t step = first; step <= last; ++step) {
    UpdateRow<Store>(from.row + walk.direction * step, x.Whole(), uint16_t(k.Whole()));
    x.Advance();
    k.Advance();
  }
}

// The clipped fill too walks an edge with both ends on the screen the fast way.
// It leaves out rows that lie off the screen or hold no pixel, and draws a row
// that runs past the right edge up to column 318.
template <bool kClipped>
void FillShaded(int16_t n, const ShadedPoint* points) {
  const RowRange rows = PolygonRows(n, points, kClipped);
  ClearRows(rows, kClipped ? int16_t(-1) : int16_t(0));
  for (int16_t k = 1; k < n; ++k) {
    if (!kClipped || (CornerOnScreen(points[k - 1]) && CornerOnScreen(points[k]))) {
      WalkShadedEdge<false>(points[k - 1], points[k]);
    } else {
      WalkShadedEdge<true>(points[k - 1], points[k]);
    }
  }
  // Where the next edge would start, as the single-colour fills leave it.
  WalkPosition = {points[n - 1].row, points[n - 1].column};
  uint8_t* surface = dos::HostPtr(DrawSurface);
  for (int32_t y = rows.first; y < rows.last; ++y) {
    SpanRow span = SpanTable[y];
    int16_t width = int16_t(span.right - span.left + 1);
    int16_t pixels = width;
    if (kClipped) {
      if (span.right < 0 || span.left >= 319 || width <= 0) continue;
      if (span.right >= 320) pixels = int16_t(319 - span.left);
    }
    ShadedSpan(surface + y * kScreenWidth + span.left, width, pixels, uint8_t(span.leftColour),
               uint8_t(span.rightColour));
  }
}

}  // namespace

void DrawShadedSpan(uint8_t* dest, int16_t n, int16_t pixels, uint8_t c0, uint8_t c1) {
  ShadedSpan(dest, n, pixels, c0, c1);
}

void FillShadedPolygon(int16_t n, const ShadedPoint* points) {
  if (n < 1) return;
  if (!AllCornersOnScreen(n, points)) return FillShadedPolygonClipped(n, points);
  FillShaded<false>(n, points);
}

void FillShadedPolygonClipped(int16_t n, const ShadedPoint* points) {
  if (n < 1) return;
  FillShaded<true>(n, points);
}

}  // namespace demo
