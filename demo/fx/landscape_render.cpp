#include "demo/fx/landscape_render.h"

#include <algorithm>

#include "demo/fx/height_map.h"
#include "demo/gfx/copies.h"
#include "demo/gfx/screen.h"
#include "demo/gfx/shared_images.h"
#include "demo/gfx/trig_tables.h"
#include "demo/runtime/second_core.h"
#include "doslib/far_memory.h"

namespace demo {

namespace {

int32_t* ColumnEntries(FarPtr block) {
  return reinterpret_cast<int32_t*>(dos::HostPtr(block));
}

// A sample t steps to the side in depth row k lands on screen column
// 160 + 360 t / (2k + 1), walked in 1/128 pixel (46080 = 360 x 128); a height
// difference e there spans 32 e / (2k + 1) rows.
constexpr int32_t kLateralScale = 360;
constexpr uint32_t kLateralStep = 46080;
constexpr int32_t kHeightScale = 32;

constexpr int16_t kCacheLine = 64;

// The segment's work, taken into the frame's loop so that the pen stays in
// registers there. Only the columns in [lo, hi) are crossed; the pen moves on
// over the whole screen as it does for a whole frame, so each part of a frame
// drawn on its own paints what the whole frame paints there.
[[gnu::always_inline]] inline void CrossColumns(TerrainPen& pen, int16_t x1, int16_t y1, int16_t c1,
                                                int32_t lo, int32_t hi) {
  if (x1 < 0 || pen.x >= kScreenWidth) return;
  if (y1 < 0) y1 = 0;
  const int32_t n = x1 - pen.x;
  // A segment of no width (or running back) crosses no column: its slopes are
  // never used.
  const int32_t ySlope = n > 0 ? (y1 - pen.y) * 65536 / n : 0;
  const int32_t cSlope = n > 0 ? (c1 - pen.colour) * 65536 / n : 0;
  const int32_t xEnd = std::min<int32_t>(x1, kScreenWidth);
  // The columns before the first one crossed here (left of the screen or of
  // the part) only move the accumulators on, all at once, wrapping as the
  // single steps do.
  const int32_t first = std::max<int32_t>(pen.x, lo);
  const int32_t end = std::min<int32_t>(xEnd, hi);
  const uint32_t skipped = uint32_t(first - pen.x);
  int32_t yAcc = int32_t(uint32_t(pen.y * 65536 + 32767) + uint32_t(ySlope) * skipped);
  int32_t cAcc = int32_t(uint32_t(pen.colour * 65536) + uint32_t(cSlope) * skipped);
  // The row of the last column crossed, on the screen or not.
  const int16_t lastRow = pen.x < xEnd
                              ? int16_t(int32_t(uint32_t(pen.y * 65536 + 32767) +
                                                uint32_t(ySlope) * uint32_t(xEnd - 1 - pen.x)) >>
                                        16)
                              : pen.y;
  // The pen's tables held locally: the pixel stores cannot then be taken for
  // stores into the pen.
  int32_t* const tops = pen.columnTop;
  int32_t* const colours = pen.columnColour;
  uint8_t* const pixels = pen.pixels;
  for (int32_t x = first; x < end; ++x) {
    const int32_t y = yAcc >> 16;
    const int32_t c = cAcc >> 16;
    const int32_t top = tops[x];
    if (y < top) {
      const int32_t base = colours[x];
      const int16_t step = int16_t((c - base) * 256 / (top - y));
      uint16_t acc = uint16_t((base & 255) * 256 + 127);
      uint8_t* pixel = pixels + top * kScreenWidth + x;
      for (int32_t r = top; r > y; --r) {
        *pixel = uint8_t(acc >> 8);
        acc = uint16_t(acc + step);
        pixel -= kScreenWidth;
      }
      tops[x] = y;
    }
    colours[x] = c;
    yAcc += ySlope;
    cAcc += cSlope;
  }
  pen.x = int16_t(xEnd);
  pen.y = lastRow;
}

// Row by row: each row's test against the column tops is one loop the
// compiler can take many columns at a time, where a column walked downwards
// is one store per row.
[[gnu::noinline]] void PaintSkyColumns(const TerrainPen& pen, int32_t lo, int32_t hi) {
  const int32_t* tops = pen.columnTop;
  const int32_t highest = *std::max_element(tops + lo, tops + hi);
  // The count of sky rows per column in a byte, so that a row's test takes
  // sixteen columns at a time; no top lies below row 199.
  uint8_t skyRows[kScreenWidth];
  for (int32_t x = lo; x < hi; ++x)
    skyRows[x] = uint8_t(std::clamp(tops[x], -1, int32_t(kLowestRow)) + 1);
  for (int32_t row = 0; row <= highest; ++row) {
    uint8_t* line = pen.pixels + row * kScreenWidth;
    const uint8_t shade = uint8_t(row);
    for (int32_t x = lo; x < hi; ++x) line[x] = shade < skyRows[x] ? shade : line[x];
  }
}

// What a frame's walk starts from, all resolved on the calling thread: a
// part drawn on the second core makes no bus call.
struct TerrainView {
  TerrainPen pen;
  const uint8_t* cells;
  int16_t x;
  int16_t y;
  int16_t s;
  int16_t c;
  int16_t eye;
};

TerrainView ViewFor(const Landscape& land, FarPtr pixels, int16_t x, int16_t y, uint16_t heading) {
  const uint8_t* cells = dos::HostPtr(land.map.pixels);
  const int16_t ground = cells[StoredCell(uint16_t(y * 256 + x))];
  return {PenFor(land, pixels),
          cells,
          x,
          y,
          SineTable[heading],
          CosineTable[heading],
          int16_t(land.cameraHeight + std::max(ground, kWaterLevel))};
}

// The frame's terrain and sky in the columns [lo, hi), on the pen's column
// tables as they are.
[[gnu::always_inline]] inline void WalkTerrain(const TerrainView& view, TerrainPen pen, int32_t lo,
                                               int32_t hi) {
  const uint8_t* const cells = view.cells;
  const int16_t x = view.x;
  const int16_t y = view.y;
  const int16_t s = view.s;
  const int16_t c = view.c;
  const int16_t eye = view.eye;
  for (int16_t k = 0; k < kDepthRows; ++k) {
    const int16_t d = int16_t(2 * k + 1);
    int32_t xPos = ((-kLateralScale * k) / d + 160) * 128;
    const uint16_t xStep = uint16_t(kLateralStep / uint16_t(d));
    for (int16_t t = int16_t(-k); t <= k; ++t) {
      const int16_t u = int16_t(k * s - t * c);
      const int16_t v = int16_t(k * c + t * s);
      const uint16_t row = uint16_t((y + (uint16_t(u) >> 8)) & 255);
      const uint16_t index = uint16_t(row * 256 + x + (uint16_t(v) >> 8));
      const int16_t height = cells[StoredCell(index)];
      int16_t sampleRow;
      int16_t colour;
      if (height < kWaterLevel) {
        sampleRow = int16_t(kHorizonRow + int16_t(int16_t(eye - kWaterLevel) * kHeightScale) / d);
        colour = std::min<int16_t>(int16_t(height + 2 * k), 127);
      } else {
        sampleRow = int16_t(kHorizonRow + int16_t(int16_t(eye - height) * kHeightScale) / d);
        colour = int16_t(128 + height / 2 + 2 * (pen.y - sampleRow) - 2 * k);
        colour = std::clamp<int16_t>(colour, 128, 255);
      }
      const int16_t column = int16_t(xPos >> 7);
      if (t == -k) {
        pen.x = column;
        pen.y = std::max<int16_t>(sampleRow, 0);
      } else {
        CrossColumns(pen, column, sampleRow, colour, lo, hi);
      }
      pen.colour = colour;
      xPos += xStep;
    }
  }
  PaintSkyColumns(pen, lo, hi);
}

[[gnu::noinline]] void DrawWhole(const TerrainView& view) {
  WalkTerrain(view, view.pen, 0, kScreenWidth);
}

// One of the parts of a frame that may be drawn at the same time as another,
// on copies of its own column tables, away from the other part's cache lines.
[[gnu::noinline]] void DrawPart(const TerrainView& view, int32_t lo, int32_t hi) {
  alignas(kCacheLine) int32_t tops[kScreenWidth];
  alignas(kCacheLine) int32_t colours[kScreenWidth];
  std::copy(view.pen.columnTop + lo, view.pen.columnTop + hi, tops + lo);
  std::copy(view.pen.columnColour + lo, view.pen.columnColour + hi, colours + lo);
  TerrainPen pen = view.pen;
  pen.columnTop = tops;
  pen.columnColour = colours;
  WalkTerrain(view, pen, lo, hi);
  std::copy(tops + lo, tops + hi, view.pen.columnTop + lo);
  std::copy(colours + lo, colours + hi, view.pen.columnColour + lo);
}

// The same, drawn into a frame of this thread's own and copied into place at
// the end: the hardware's prefetches of the lines beside a part's columns
// then never meet the other part's stores.
[[gnu::noinline]] void DrawPartAside(const TerrainView& view, int32_t lo, int32_t hi) {
  alignas(kCacheLine) uint8_t aside[kScreenWidth * kScreenHeight];
  uint8_t* const frame = view.pen.pixels;
  // The rows below a column's top are not painted: they keep the frame's.
  const int32_t kept = *std::min_element(view.pen.columnTop + lo, view.pen.columnTop + hi) + 1;
  for (int32_t row = std::max(kept, 0); row < kScreenHeight; ++row)
    std::copy(frame + row * kScreenWidth + lo, frame + row * kScreenWidth + hi,
              aside + row * kScreenWidth + lo);
  TerrainView own = view;
  own.pen.pixels = aside;
  DrawPart(own, lo, hi);
  for (int32_t row = 0; row < kScreenHeight; ++row)
    std::copy(aside + row * kScreenWidth + lo, aside + row * kScreenWidth + hi,
              frame + row * kScreenWidth + lo);
}

// The column nearest the middle at which the frame's rows are split on a
// cache line boundary, so that the two halves never write one line. The view
// is symmetric: each half crosses about as many columns.
int16_t SplitColumn(const uint8_t* pixels) {
  const auto middle = reinterpret_cast<uintptr_t>(pixels) + kScreenWidth / 2;
  const int16_t past = int16_t(middle % kCacheLine);
  return int16_t(kScreenWidth / 2 - past + (past < kCacheLine / 2 ? 0 : kCacheLine));
}

}  // namespace

TerrainPen PenFor(const Landscape& land, FarPtr pixels) {
  return {dos::HostPtr(pixels), ColumnEntries(land.columnTop), ColumnEntries(land.columnColour)};
}

void ResetColumnTops(const Landscape& land) {
  std::fill_n(ColumnEntries(land.columnTop), kScreenWidth, kLowestRow);
}

void DrawTerrainSegment(TerrainPen& pen, int16_t x1, int16_t y1, int16_t c1) {
  CrossColumns(pen, x1, y1, c1, 0, kScreenWidth);
}

void DrawTerrainSegment(TerrainPen& pen, int16_t x1, int16_t y1, int16_t c1, int16_t first,
                        int16_t end) {
  CrossColumns(pen, x1, y1, c1, first, end);
}

void PaintSky(const TerrainPen& pen) {
  PaintSkyColumns(pen, 0, kScreenWidth);
}

void DrawLandscapeColumns(const Landscape& land, FarPtr pixels, int16_t x, int16_t y,
                          uint16_t heading, int16_t first, int16_t end) {
  DrawPart(ViewFor(land, pixels, x, y, heading), first, end);
}

void DrawLandscape(const Landscape& land, FarPtr pixels, int16_t x, int16_t y, uint16_t heading,
                   SecondCore& cores) {
  const TerrainView view = ViewFor(land, pixels, x, y, heading);
  if (!cores.Enabled()) {
    DrawWhole(view);
    return;
  }
  const int16_t split = SplitColumn(view.pen.pixels);
  cores.Share([&] { DrawPartAside(view, split, kScreenWidth); }, [&] { DrawPart(view, 0, split); });
}

void DrawLandscape(const Landscape& land, FarPtr pixels, int16_t x, int16_t y, uint16_t heading) {
  DrawLandscape(land, pixels, x, y, heading, ProgramSecondCore());
}

void RenderLandscape(const Landscape& land, int16_t x, int16_t y, uint16_t heading) {
  DrawLandscape(land, FrameBuffer.pixels, x, y, heading);
  PresentFrame(FrameBuffer.pixels);
}

}  // namespace demo
