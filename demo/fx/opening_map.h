// The opening's HeightMap: the fractal field from the generator's first draws,
// blurred and scaled by 15/16 so that neighbouring differences stay small.
#pragma once

#include <cstdint>

#include "demo/gfx/image_buffer.h"

namespace demo {

// AllocHeightMap, FractalSubdivide(0, 0, 256, 256), SmoothOpeningMap.
void BuildOpeningMap(ImageBuffer& map);

// In place, column by column (x outer, y inner, i = x + 256 y, cells above 65533
// skipped): cell i = (cell i + cell (i + 766) + cell (i - 508)) * 80 >> 8, the
// neighbours three rows down and two columns left, two rows up and four
// columns right, modulo 65536 and read as stored cells. Values end in 0 .. 234.
void SmoothOpeningMap(uint8_t* cells);

}  // namespace demo
