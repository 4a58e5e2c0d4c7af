#include "demo/poly/object_transform.h"

#include "demo/gfx/trig_tables.h"
#include "demo/poly/wrapping_arithmetic.h"

namespace demo {

namespace {

// Truncating division; the one quotient that does not fit (-2^31 / -1) cannot
// arise from a 16-bit coordinate times a focal length.
int32_t Div(int32_t a, int32_t b) {
  if (b == -1) return WrapSub(0, a);
  return a / b;
}

}  // namespace

ObjectRotation MakeObjectRotation(const ObjectPose& pose) {
  int a1 = pose.angle1 & (kTrigSteps - 1);
  int a2 = pose.angle2 & (kTrigSteps - 1);
  ObjectRotation r;
  r.s1 = SineTable[a1];
  r.c1 = CosineTable[a1];
  r.s2 = SineTable[a2];
  r.c2 = CosineTable[a2];
  r.m1 = r.s1 * r.s2;
  r.m2 = r.c1 * r.s2;
  r.m3 = r.s1 * r.c2;
  r.m4 = r.c1 * r.c2;
  return r;
}

ProjectedVertex ProjectVertex(const ObjectRotation& r, const ObjectPose& pose, int16_t x, int16_t y,
                              int16_t z) {
  int32_t rx = WrapAdd(WrapMul(x, r.c1), WrapMul(y, r.s1)) >> 2;
  int32_t ry =
      WrapAdd(WrapSub(WrapMul(x, r.m1) >> 8, WrapMul(y, r.m2) >> 8), WrapMul(z, r.c2)) >> 2;
  int32_t rz =
      WrapSub(WrapSub(WrapMul(x, r.m3) >> 8, WrapMul(y, r.m4) >> 8), WrapMul(z, r.s2)) >> 2;
  ProjectedVertex v{rz, pose.centreRow, pose.centreColumn};
  int32_t depth = WrapAdd(rz, pose.distance);
  if (depth != 0) {
    v.column = int16_t(WrapAdd(pose.centreColumn, Div(WrapMul(rx, 500), depth)));
    v.row = int16_t(WrapSub(pose.centreRow, Div(WrapMul(ry, 400), depth)));
  }
  return v;
}

int32_t RotatedNormalDepth(const ObjectRotation& r, int16_t nx, int16_t ny, int16_t nz) {
  return WrapSub(WrapSub(WrapMul(nx, r.m3) >> 8, WrapMul(ny, r.m4) >> 8), WrapMul(nz, r.s2));
}

void ProjectionBox::Widen(int16_t row, int16_t column) {
  if (row >= endRow) endRow = int16_t(row + 1);
  if (row < minRow) minRow = row;
  if (column >= endColumn) endColumn = int16_t(column + 1);
  if (column < minColumn) minColumn = column;
}

bool ProjectionBox::NeedsClipping() const {
  return uint16_t(endColumn) >= 320 || uint16_t(endRow) >= 200 || uint16_t(minColumn) >= 320 ||
         uint16_t(minRow) >= 200;
}

bool FaceOnScreen(const FaceCorner (&p)[4]) {
  bool column = false;
  bool row = false;
  for (const FaceCorner& corner : p) {
    column = column || uint16_t(corner.column) < 320;
    row = row || uint16_t(corner.row) < 200;
  }
  return column && row;
}

// Only the low 16 bits of each product count, so 16-bit differences suffice.
FacingProducts FaceTurn(const FaceCorner& p0, const FaceCorner& p1, const FaceCorner& p2) {
  auto product = [](int a0, int a1, int b0, int b1) {
    return int16_t(int32_t(int16_t(a0 - a1)) * int16_t(b0 - b1));
  };
  return {product(p0.column, p1.column, p2.row, p1.row),
          product(p0.row, p1.row, p2.column, p1.column)};
}

}  // namespace demo
