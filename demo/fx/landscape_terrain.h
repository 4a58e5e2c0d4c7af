// The terrain of the fly-over: a fractal height map with one peak preset on
// the left edge, smoothed once.
#pragma once

#include "demo/gfx/image_buffer.h"

namespace demo {

// Allocates the map into the empty record ("No hay memoria suficiente" when it
// cannot), presets cell (0, 10) to 255, subdivides and smooths it.
void BuildTerrain(ImageBuffer& map);

// Each cell becomes the mean of itself and its eight neighbours, column by
// column from the left and down each column, in place: cells already smoothed
// feed the ones after them. Neighbours are taken by index modulo 65536, so the
// left and right edges meet one row apart.
void SmoothTerrain(const ImageBuffer& map);

}  // namespace demo
