// The textured polygon fills: screen-linear texture mapping with a light level
// interpolated between the corners, each pixel the texel's colour looked up in
// the ShadeTable at the pixel's level. Edges are walked in 16.16 fixed point
// into a per-row table of span ends, spans in 8.8.
//
// Texels are addressed as row * 256 + column of the texture's pixel block, with
// both parts wrapping at 256, so the texture repeats in both directions. An
// address at or past the end of the block reads the block's last byte: a
// texture narrower than 256 or shorter than 256 rows (a 256 x 256 picture's
// block lacks its last two bytes) never has a byte read outside it. Levels
// above the table's last row read that row.
#pragma once

#include <cstdint>

#include "demo/gfx/image_buffer.h"

namespace demo {

struct PolyCorner {
  int16_t column, row;
  int16_t light;  // shade level 0 .. 100
  int16_t textureColumn, textureRow;
};

// The polygon's count corners, the last repeating the first, all on the screen
// (columns 0 .. 319, rows 0 .. 199). Its bottom row is left out. Given a corner
// off the screen it fills as FillTexturedPolygonClipped does.
void FillTexturedPolygon(int16_t count, const PolyCorner* corners, const ImageBuffer& texture);
// The same for a polygon reaching off the screen: nothing is written outside
// it. The bottom row is drawn, spans of one pixel are not, and a span's values
// are those of its real ends even where the screen edge cuts it.
void FillTexturedPolygonClipped(int16_t count, const PolyCorner* corners,
                                const ImageBuffer& texture);

// Both end with "Error interno" when no ShadeTable is loaded or the texture has
// no pixel block.

}  // namespace demo
