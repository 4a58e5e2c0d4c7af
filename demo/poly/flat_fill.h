// Single-colour convex polygons into the DrawSurface, painted with FillColour.
// A polygon is n points whose last repeats the first (a triangle is 4 points).
// The fast fill is for corners on the screen (columns 0..319, rows 0..199); it
// hands any other polygon to the clipped fill, which takes any corners and
// draws only what lies on the screen.
#pragma once

#include <cstdint>

namespace demo {

struct FlatPoint {
  int16_t row;
  int16_t column;
};

void FillFlatPolygon(int16_t n, const FlatPoint* points);
void FillFlatPolygonClipped(int16_t n, const FlatPoint* points);

// One edge from WalkPosition to (row, column) into the SpanTable rows it
// crosses. The clipped walker touches only rows 0..199 and clamps columns to
// 0..319. Neither moves WalkPosition's row; the fills set it after each edge.
void WalkEdge(int16_t row, int16_t column);
void WalkEdgeClipped(int16_t row, int16_t column);

}  // namespace demo
