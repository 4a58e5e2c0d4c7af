/*
 * Turns a pose's angles into the trig values and products that ProjectVertex and
 * RotatedNormalDepth read, and tests a frame's box against the screen.
 */
#include "demo/poly/object_transform.h"

#include "demo/gfx/trig_tables.h"

namespace demo {

ObjectRotation MakeObjectRotation(const ObjectPose& pose) {
  // The mask also brings negative angles into the tables: -128 becomes 384.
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

bool ProjectionBox::NeedsClipping() const {
  return uint16_t(endColumn) >= 320 || uint16_t(endRow) >= 200 || uint16_t(minColumn) >= 320 ||
         uint16_t(minRow) >= 200;
}

}  // namespace demo
