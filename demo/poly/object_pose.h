// Where a 3D object stands: the five placement values that every object record
// carries and every key-frame entry holds, one pose per timer tick.
#pragma once

#include <cstdint>

namespace demo {

struct ObjectPose {
  int16_t centreRow = 0;     // screen row of the object's origin
  int16_t centreColumn = 0;  // screen column of the object's origin
  int32_t distance = 0;      // added to every rotated depth, 1/64 model unit
  int16_t angle1 = 0;        // 512 steps per turn; only the low 9 bits count
  int16_t angle2 = 0;
  friend bool operator==(const ObjectPose&, const ObjectPose&) = default;
};

// The pose from 32-bit arguments: the low 16 bits of the first four, the whole
// distance.
inline ObjectPose MakeObjectPose(int32_t centreColumn, int32_t centreRow, int32_t angle1,
                                 int32_t angle2, int32_t distance) {
  ObjectPose pose;
  pose.centreRow = int16_t(centreRow);
  pose.centreColumn = int16_t(centreColumn);
  pose.distance = distance;
  pose.angle1 = int16_t(angle1);
  pose.angle2 = int16_t(angle2);
  return pose;
}

// Any object record with a pose: its starting place before a track is built.
template <class Object>
void SetObjectPose(Object& object, int32_t centreColumn, int32_t centreRow, int32_t angle1,
                   int32_t angle2, int32_t distance) {
  object.pose = MakeObjectPose(centreColumn, centreRow, angle1, angle2, distance);
}

}  // namespace demo
