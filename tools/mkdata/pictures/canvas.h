// A picture while it is being painted: full-precision colours per pixel, so
// that light, text and glow can be layered before the palette is chosen.
#pragma once

#include <cstddef>
#include <vector>

#include "tools/mkdata/pictures/colour.h"

namespace mkdata::art {

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  Canvas(int w, int h, Rgb fill = {}) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
  Rgb& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  const Rgb& At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  void Blend(int x, int y, Rgb colour, double alpha) {
    if (Inside(x, y) && alpha > 0) At(x, y) = Mix(At(x, y), colour, Clamp01(alpha));
  }
  void Add(int x, int y, Rgb colour) {
    if (Inside(x, y)) At(x, y) = At(x, y) + colour;
  }
};

// A soft round spot of light, brightest at its centre, added to the canvas.
void AddGlow(Canvas& canvas, double cx, double cy, double radius, Rgb colour);

// An anti-aliased filled disc blended over the canvas.
void FillDisc(Canvas& canvas, double cx, double cy, double radius, Rgb colour, double alpha = 1);

}  // namespace mkdata::art
