// The Gouraud fill in its straightforward form, as a reference for the drawing
// kernels: each edge walked row by row into its own span tables, each row's
// colour stepped pixel by pixel. It keeps its tables from fill to fill, as the
// program's do, so that a row end no edge moved keeps its old colour there too.
#pragma once

#include <cstdint>

#include "demo/poly/shaded_fill.h"
#include "demo/poly/span_table.h"  // kSpanRows

namespace demo_test {

class LiteralShadedFill {
 public:
  // As FillShadedPolygon (clipped: FillShadedPolygonClipped) into surface.
  void Fill(int16_t n, const demo::ShadedPoint* points, bool clipped, uint8_t* surface) {
    if (n < 1) return;
    if (!clipped) {
      for (int16_t k = 0; k < n; ++k) clipped = clipped || !OnScreen(points[k]);
    }
    int32_t first = points[0].row, last = points[0].row;
    for (int16_t k = 1; k < n - 1; ++k) {
      if (points[k].row < first) first = points[k].row;
      if (points[k].row > last) last = points[k].row;
    }
    if (clipped) {
      if (first < 0) first = 0;
      if (last > 199) last = 199;
    }
    for (int32_t y = first; y <= last; ++y) {
      spans[y].left = 319;
      spans[y].right = int16_t(clipped ? -1 : 0);
    }
    for (int16_t k = 1; k < n; ++k) {
      bool fast = !clipped || (OnScreen(points[k - 1]) && OnScreen(points[k]));
      Walk(points[k - 1], points[k], !fast);
    }
    for (int32_t y = first; y < last; ++y) {
      int32_t left = spans[y].left, right = spans[y].right;
      int16_t width = int16_t(right - left + 1);
      int32_t pixels = width;
      if (clipped) {
        if (right < 0 || left >= 319 || width <= 0) continue;
        if (right >= 320) pixels = 319 - left;
      }
      if (width <= 0) continue;
      uint8_t c0 = uint8_t(spans[y].leftColour), c1 = uint8_t(spans[y].rightColour);
      uint16_t step = uint16_t(int16_t(int16_t((c1 - c0) * 256) / width));
      uint16_t colour = uint16_t(c0 * 256 + 127);
      for (int32_t i = 0; i < pixels; ++i) {
        surface[y * 320 + left + i] = uint8_t(colour >> 8);
        colour = uint16_t(colour + step);
      }
    }
  }

  // Its own tables: per row the ends and their colours.
  struct Row {
    int16_t left, right;
    uint16_t leftColour, rightColour;
  };
  Row spans[demo::kSpanRows] = {};

 private:
  static bool OnScreen(const demo::ShadedPoint& p) {
    return p.column >= 0 && p.column <= 319 && p.row >= 0 && p.row <= 199;
  }

  void Update(int32_t y, int32_t v, uint16_t colour, bool clipped) {
    if (spans[y].left > v) {
      spans[y].left = int16_t(clipped && v < 0 ? 0 : v);
      spans[y].leftColour = colour;
    }
    if (spans[y].right < v) {
      spans[y].right = int16_t(clipped && v > 320 ? 320 : v);
      spans[y].rightColour = colour;
    }
  }

  // Rows r0..r1 both included; clipped: screen rows only and never r1.
  void Walk(const demo::ShadedPoint& from, const demo::ShadedPoint& to, bool clipped) {
    if (from.row == to.row) {
      if (clipped) return;
      Update(from.row, from.column, from.colour, false);
      Update(from.row, to.column, to.colour, false);
      return;
    }
    int32_t direction = to.row > from.row ? 1 : -1;
    int32_t dy = (int32_t(to.row) - from.row) * direction;
    int32_t xStep = int32_t(int16_t(to.column - from.column)) * 65536 / dy;
    int32_t kStep = int32_t(int16_t(to.colour - from.colour)) * 65536 / dy;
    uint32_t x = (uint32_t(uint16_t(from.column)) << 16) + 0x7FFF;
    uint32_t k = (uint32_t(from.colour) << 16) + 0x7FFF;
    for (int32_t step = 0; step <= (clipped ? dy - 1 : dy); ++step) {
      int32_t y = from.row + direction * step;
      if (!clipped || (y >= 0 && y <= 199)) {
        Update(y, int16_t(int32_t(x) >> 16), uint16_t(int32_t(k) >> 16), clipped);
      }
      x += uint32_t(xStep);
      k += uint32_t(kStep);
    }
  }
};

}  // namespace demo_test
