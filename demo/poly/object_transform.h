// The rotation and fixed perspective that the polygon objects share: two angles
// in 512ths of a turn, trig values scaled by 256, rotated coordinates in 1/64
// model unit, focal lengths 500 (columns) and 400 (rows). All 32-bit integer
// arithmetic wraps as the processor's does.
#pragma once

#include <cstdint>

#include "demo/poly/object_pose.h"
#include "demo/poly/wrapping_arithmetic.h"

namespace demo {

struct ObjectRotation {
  int32_t s1, c1, s2, c2;
  int32_t m1, m2, m3, m4;  // s1 s2, c1 s2, s1 c2, c1 c2
};

// From the SineTable and CosineTable at the pose's angles (low 9 bits).
ObjectRotation MakeObjectRotation(const ObjectPose& pose);

struct ProjectedVertex {
  int32_t depth;  // rotated depth z'
  int16_t row;
  int16_t column;
};

// Truncating division; the one quotient that does not fit (-2^31 / -1) cannot
// arise from a 16-bit coordinate times a focal length.
inline int32_t TruncatingDivide(int32_t a, int32_t b) {
  if (b == -1) return WrapSub(0, a);
  return a / b;
}

// Rotates a model point and projects it around the pose's centre; a point at
// the viewer's plane (z' + distance = 0) lands on the centre. Inline: it runs
// for every vertex of every frame.
inline ProjectedVertex ProjectVertex(const ObjectRotation& r, const ObjectPose& pose, int16_t x,
                                     int16_t y, int16_t z) {
  int32_t rx = WrapAdd(WrapMul(x, r.c1), WrapMul(y, r.s1)) >> 2;
  int32_t ry =
      WrapAdd(WrapSub(WrapMul(x, r.m1) >> 8, WrapMul(y, r.m2) >> 8), WrapMul(z, r.c2)) >> 2;
  int32_t rz =
      WrapSub(WrapSub(WrapMul(x, r.m3) >> 8, WrapMul(y, r.m4) >> 8), WrapMul(z, r.s2)) >> 2;
  ProjectedVertex v{rz, pose.centreRow, pose.centreColumn};
  int32_t depth = WrapAdd(rz, pose.distance);
  if (depth != 0) {
    v.column = int16_t(WrapAdd(pose.centreColumn, TruncatingDivide(WrapMul(rx, 500), depth)));
    v.row = int16_t(WrapSub(pose.centreRow, TruncatingDivide(WrapMul(ry, 400), depth)));
  }
  return v;
}

// The depth component of a rotated normal, before its final shift: about
// -65536 for a unit normal (256) turned straight at the viewer.
inline int32_t RotatedNormalDepth(const ObjectRotation& r, int16_t nx, int16_t ny, int16_t nz) {
  return WrapSub(WrapSub(WrapMul(nx, r.m3) >> 8, WrapMul(ny, r.m4) >> 8), WrapMul(nz, r.s2));
}

// The screen box of one frame: smallest column and row, largest plus one.
struct ProjectionBox {
  int16_t minColumn = 320, minRow = 200, endColumn = 0, endRow = 0;
  void Widen(int16_t row, int16_t column) {
    if (row >= endRow) endRow = int16_t(row + 1);
    if (row < minRow) minRow = row;
    if (column >= endColumn) endColumn = int16_t(column + 1);
    if (column < minColumn) minColumn = column;
  }
  // Some part is not on the 320 x 200 screen (negative counts as outside).
  bool NeedsClipping() const;
};

// Screen corners of a face for the culling tests.
struct FaceCorner {
  int16_t row;
  int16_t column;
};
// At least one of the four has a column below 320 and one a row below 200,
// compared unsigned.
inline bool FaceOnScreen(const FaceCorner (&p)[4]) {
  bool column = false;
  bool row = false;
  for (const FaceCorner& corner : p) {
    column |= uint16_t(corner.column) < 320;
    row |= uint16_t(corner.row) < 200;
  }
  return column && row;
}
// The turn of the corner loop P0, P1, P2 on the screen:
// p = (P0.column - P1.column) (P2.row - P1.row) and
// q = (P0.row - P1.row) (P2.column - P1.column), each reduced to 16 bits.
struct FacingProducts {
  int16_t p;
  int16_t q;
};
// Only the low 16 bits of each product count, so 16-bit differences suffice.
inline FacingProducts FaceTurn(const FaceCorner& p0, const FaceCorner& p1, const FaceCorner& p2) {
  auto product = [](int a0, int a1, int b0, int b1) {
    return int16_t(int32_t(int16_t(a0 - a1)) * int16_t(b0 - b1));
  };
  return {product(p0.column, p1.column, p2.row, p1.row),
          product(p0.row, p1.row, p2.column, p1.column)};
}
// Towards the viewer when p > q; a tie (seen edge-on) is not.
inline bool FaceTowardsViewer(const FaceCorner& p0, const FaceCorner& p1, const FaceCorner& p2) {
  FacingProducts turn = FaceTurn(p0, p1, p2);
  return turn.p > turn.q;
}
// Any corner has column >= 320 or row >= 200, compared unsigned.
inline bool OffScreen(int16_t row, int16_t column) {
  return uint16_t(column) >= 320 || uint16_t(row) >= 200;
}

}  // namespace demo
