// The rotation and fixed perspective that the polygon objects share: two angles
// in 512ths of a turn, trig values scaled by 256, rotated coordinates in 1/64
// model unit, focal lengths 500 (columns) and 400 (rows). All 32-bit integer
// arithmetic wraps as the processor's does.
#pragma once

#include <cstdint>

#include "demo/poly/object_pose.h"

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

// Rotates a model point and projects it around the pose's centre; a point at
// the viewer's plane (z' + distance = 0) lands on the centre.
ProjectedVertex ProjectVertex(const ObjectRotation& rotation, const ObjectPose& pose, int16_t x,
                              int16_t y, int16_t z);

// The depth component of a rotated normal, before its final shift: about
// -65536 for a unit normal (256) turned straight at the viewer.
int32_t RotatedNormalDepth(const ObjectRotation& rotation, int16_t nx, int16_t ny, int16_t nz);

// The screen box of one frame: smallest column and row, largest plus one.
struct ProjectionBox {
  int16_t minColumn = 320, minRow = 200, endColumn = 0, endRow = 0;
  void Widen(int16_t row, int16_t column);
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
bool FaceOnScreen(const FaceCorner (&p)[4]);
// The turn of the corner loop P0, P1, P2 on the screen:
// p = (P0.column - P1.column) (P2.row - P1.row) and
// q = (P0.row - P1.row) (P2.column - P1.column), each reduced to 16 bits.
struct FacingProducts {
  int16_t p;
  int16_t q;
};
FacingProducts FaceTurn(const FaceCorner& p0, const FaceCorner& p1, const FaceCorner& p2);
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
