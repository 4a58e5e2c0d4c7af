#include "demo/texobj/textured_fills.h"

#include <algorithm>

#include "demo/gfx/far_offset.h"
#include "demo/gfx/screen.h"
#include "demo/poly/edge_walk.h"
#include "demo/runtime/fatal_error.h"
#include "demo/runtime/kept_fresh.h"
#include "demo/texobj/shade_table.h"
#include "doslib/far_memory.h"

namespace demo {

namespace {

// What a span end carries besides its column.
struct SpanValues {
  int16_t light, textureColumn, textureRow;
};

struct TexturedSpan {
  int16_t left, right;
  SpanValues atLeft, atRight;  // replaced whenever their column is
};

// Never cleared as a whole: a fill sets up the columns of its own rows only.
TexturedSpan spans[kScreenHeight];

KeptFresh freshSpans(spans);

template <typename Store>
inline void UpdateRow(int row, int16_t x, const SpanValues& values) {
  TexturedSpan& span = spans[row];
  if (span.left > x) {
    span.left = Store::Left(x);
    span.atLeft = values;
  }
  if (span.right < x) {
    span.right = Store::Right(x);
    span.atRight = values;
  }
}

SpanValues ValuesOf(const PolyCorner& c) {
  return {c.light, c.textureColumn, c.textureRow};
}

// The clipped walk touches only screen rows and also its end row; the unclipped
// one (whose corners are all on the screen) touches every row but its end row,
// which the next edge starts on.
template <bool kClipped>
void WalkEdge(const PolyCorner& from, const PolyCorner& to) {
  using Store = std::conditional_t<kClipped, ColumnHeldToScreen, ColumnAsItStands>;
  if (from.row == to.row) {
    if (kClipped && (from.row < 0 || from.row >= kScreenHeight)) return;
    UpdateRow<Store>(from.row, from.column, ValuesOf(from));
    UpdateRow<Store>(from.row, to.column, ValuesOf(to));
    return;
  }
  const RowWalk walk = ScreenRows(from.row, to.row, kClipped);
  EdgeStepper x = EdgeStepper::Between(from.column, to.column, walk.dy);
  EdgeStepper light = EdgeStepper::Between(from.light, to.light, walk.dy);
  EdgeStepper u = EdgeStepper::Between(from.textureColumn, to.textureColumn, walk.dy);
  EdgeStepper v = EdgeStepper::Between(from.textureRow, to.textureRow, walk.dy);
  for (EdgeStepper* s : {&x, &light, &u, &v}) s->Skip(walk.kFirst);
  int row = from.row + walk.direction * walk.kFirst;
  for (int32_t step = walk.kFirst; step <= walk.kLast; ++step) {
    UpdateRow<Store>(row, x.Whole(), {light.Whole(), u.Whole(), v.Whole()});
    x.Advance();
    light.Advance();
    u.Advance();
    v.Advance();
    row += walk.direction;
  }
}

// Where the pixels come from and go: the texture's block, the table and the
// DrawSurface's segment (offsets wrap at 64 KiB as the register does).
struct Sources {
  const uint8_t* texels;
  uint16_t lastTexel;
  const uint8_t* shade;
  uint8_t* segment;
  uint16_t surface;  // offset of the DrawSurface in it
};

Sources SourcesFor(const ImageBuffer& texture) {
  const int32_t bytes = ImageBlockBytes(texture.width, texture.height);
  if (ShadeTable == nullptr || IsEmpty(texture) || bytes <= 0) FatalError(kInternalError);
  return {dos::HostPtr(texture.pixels), uint16_t(bytes - 1), ShadeTable,
          dos::HostPtr(FarPtr{DrawSurface.seg, 0}), DrawSurface.off};
}

// The step of one span value over `divisor` pixels: the difference of the low
// bytes in 8.8, wrapped to 16 bits, divided as 16-bit signed numbers.
uint16_t SpanStep(int16_t from, int16_t to, int divisor) {
  const int16_t span = int16_t((uint8_t(to) - uint8_t(from)) * 256);
  return uint16_t(int16_t(span / divisor));
}

// pixels pixels of row y from column x, `divisor` setting the steps.
void DrawSpan(const Sources& from, int y, int x, int pixels, int divisor,
              const TexturedSpan& span) {
  const SpanValues& a = span.atLeft;
  const SpanValues& b = span.atRight;
  const uint16_t stepL = SpanStep(a.light, b.light, divisor);
  const uint16_t stepU = SpanStep(a.textureColumn, b.textureColumn, divisor);
  const uint16_t stepV = SpanStep(a.textureRow, b.textureRow, divisor);
  uint16_t l = uint16_t(uint8_t(a.light) << 8);
  uint16_t u = uint16_t(uint8_t(a.textureColumn) << 8);
  uint16_t v = uint16_t(uint8_t(a.textureRow) << 8);
  uint8_t* out = from.segment + uint16_t(from.surface + PixelOffset(int16_t(x), int16_t(y)));
  const uint8_t* texels = from.texels;
  const uint16_t lastTexel = from.lastTexel;
  const uint8_t* shade = from.shade;
  for (int i = 0; i < pixels; ++i) {
    const uint16_t at = uint16_t((v & 0xFF00) | u >> 8);
    const uint8_t texel = texels[std::min(at, lastTexel)];
    const unsigned level = std::min(unsigned(l >> 8), unsigned(kShadeLevels - 1));
    out[i] = shade[level << 8 | texel];
    l = uint16_t(l + stepL);
    u = uint16_t(u + stepU);
    v = uint16_t(v + stepV);
  }
}

}  // namespace

void FillTexturedPolygon(int16_t count, const PolyCorner* p, const ImageBuffer& texture) {
  if (count < 1) return;
  if (!AllCornersOnScreen(count, p)) return FillTexturedPolygonClipped(count, p, texture);
  const Sources from = SourcesFor(texture);
  const RowRange rows = PolygonRows(count, p, false);
  for (int y = rows.first; y <= rows.last; ++y) {
    spans[y].left = kScreenWidth - 1;
    spans[y].right = 0;
  }
  for (int k = 1; k < count; ++k) WalkEdge<false>(p[k - 1], p[k]);
  for (int y = rows.first; y < rows.last; ++y) {
    const TexturedSpan& span = spans[y];
    const int n = span.right - span.left + 1;
    if (n > 0) DrawSpan(from, y, span.left, n, n, span);
  }
}

void FillTexturedPolygonClipped(int16_t count, const PolyCorner* p, const ImageBuffer& texture) {
  if (count < 1) return;
  const Sources from = SourcesFor(texture);
  const RowRange rows = PolygonRows(count, p, true);
  for (int y = rows.first; y <= rows.last; ++y) {
    spans[y].left = kScreenWidth - 1;
    spans[y].right = -1;
  }
  for (int k = 1; k < count; ++k) WalkEdge<true>(p[k - 1], p[k]);
  for (int y = rows.first; y <= rows.last; ++y) {
    const TexturedSpan& span = spans[y];
    const int xl = span.left, xr = span.right;
    const int w = xr - xl;
    if (xr < 0 || xl >= kScreenWidth - 1 || w <= 0) continue;
    const int drawn = xr >= kScreenWidth ? kScreenWidth - 1 - xl : w;
    DrawSpan(from, y, xl, drawn + 1, w, span);
  }
}

}  // namespace demo
