// Stepping along a polygon edge one screen row at a time: a 16.16 fixed-point
// accumulator per interpolated value, starting just below one half above the
// start value, so that the integer part rounds the exact position.
#pragma once

#include <cstdint>

namespace demo {

struct EdgeStepper {
  uint32_t value;  // 16.16, wrapping in 32 bits as the register does
  int32_t step;

  // From a to b over dy rows (dy > 0): step ((b - a) * 65536) / dy, the
  // difference taken as a signed 16-bit value, the division truncating.
  static EdgeStepper Between(int16_t a, int16_t b, int32_t dy) {
    return {(uint32_t(uint16_t(a)) << 16) + 0x7FFF, int32_t(int16_t(b - a)) * 65536 / dy};
  }
  // The integer part, rounded towards minus infinity.
  int16_t Whole() const { return int16_t(int32_t(value) >> 16); }
  void Advance() { value += uint32_t(step); }
  // k rows on at once: the same as k single steps, modulo 2^32.
  void Skip(int32_t k) { value += uint32_t(step) * uint32_t(k); }
};

// The rows from r0 towards r1 (r0 != r1) that lie on the screen (0..199), as
// step counts from r0: kFirst .. kLast, empty when kLast < kFirst. lastIncluded
// says whether row r1 itself belongs to the walk.
struct RowWalk {
  int32_t dy;         // |r1 - r0|
  int32_t direction;  // +1 down, -1 up
  int32_t kFirst;
  int32_t kLast;
};
inline RowWalk ScreenRows(int16_t r0, int16_t r1, bool lastIncluded) {
  RowWalk walk;
  walk.direction = r1 > r0 ? 1 : -1;
  walk.dy = (int32_t(r1) - r0) * walk.direction;
  int32_t end = lastIncluded ? walk.dy : walk.dy - 1;
  // Rows r0 + direction * k with 0 <= row <= 199.
  int32_t toTop = walk.direction > 0 ? -int32_t(r0) : int32_t(r0) - 199;
  int32_t toBottom = walk.direction > 0 ? 199 - int32_t(r0) : int32_t(r0);
  walk.kFirst = toTop > 0 ? toTop : 0;
  walk.kLast = toBottom < end ? toBottom : end;
  return walk;
}

// Both coordinates of a corner on the screen; a negative value is outside.
template <class Point>
bool CornerOnScreen(const Point& p) {
  return p.column >= 0 && p.column <= 319 && p.row >= 0 && p.row <= 199;
}

// The fast fills' condition. A caller that breaks it gets the clipped fill
// rather than rows and columns outside the tables and the frame.
template <class Point>
bool AllCornersOnScreen(int16_t n, const Point* points) {
  for (int16_t k = 0; k < n; ++k) {
    if (!CornerOnScreen(points[k])) return false;
  }
  return true;
}

// How the colour-carrying fills store a span end, with the point's own values
// in either case. Unclipped: the column as it stands.
struct ColumnAsItStands {
  static int16_t Left(int16_t x) { return x; }
  static int16_t Right(int16_t x) { return x; }
};
// Clipped: a column beyond an edge of the screen is stored as that edge, 320 on
// the right marking a span that runs past it.
struct ColumnHeldToScreen {
  static int16_t Left(int16_t x) { return x < 0 ? int16_t(0) : x; }
  static int16_t Right(int16_t x) { return x > 320 ? int16_t(320) : x; }
};

struct RowRange {
  int16_t first;
  int16_t last;
};

// The rows of a closed polygon: its corners but the repeated last one, held to
// the screen's rows when clipped (empty when it lies wholly above or below).
template <class Point>
RowRange PolygonRows(int16_t n, const Point* points, bool clipped) {
  RowRange rows{points[0].row, points[0].row};
  for (int16_t k = 1; k < n - 1; ++k) {
    if (points[k].row < rows.first) rows.first = points[k].row;
    if (points[k].row > rows.last) rows.last = points[k].row;
  }
  if (clipped) {
    if (rows.first < 0) rows.first = 0;
    if (rows.last > 199) rows.last = 199;
  }
  return rows;
}

}  // namespace demo
