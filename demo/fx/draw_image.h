// A picture copied into the DrawSurface, row by row, clipped to the 320 x 200
// surface.
#pragma once

#include <cstdint>

#include "demo/gfx/image_buffer.h"

namespace demo {

// Top left corner at (x, y). Nothing when x >= 320; rows are min(width, 320 - x)
// bytes long; with y < 0 the first -y rows of the image are skipped and the
// rest start at row 0; rows at 200 and below are left out. Each row is one
// CopyBytes. Columns left of the surface (x < 0) are skipped as rows above it
// are, and a row is copied only as far as the image's block stores it.
void DrawImage(int16_t x, int16_t y, const ImageBuffer& image);

}  // namespace demo
