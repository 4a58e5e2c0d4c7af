// Key-frame tracks: one pose per tick of the frame timer, built from a script of
// linear segments before a scene starts and played against TickCount. They serve
// every kind of 3D object: an object takes part through its ObjectPose and a
// render operation that draws it at that pose (TrackedObject).
#pragma once

#include <cstdint>

#include "demo/poly/object_pose.h"
#include "doslib/program.h"

namespace demo {

// One pose per tick: an entry is the pose itself, 12 bytes in the block.
using TrackEntry = ObjectPose;
static_assert(sizeof(TrackEntry) == 12);

// Entry i is shown at tick i after RunTrack starts. The entries live in a far
// block of the scene's own.
struct AnimationTrack {
  dos::FarPtr block;  // seg 0: none
  uint16_t capacity = 0;
};

// Room for `entries` entries; a track with no block when DOS has none that
// large (the caller ends with "No hay memoria suficiente"). "Error interno" for a
// track that still holds a block.
void AllocAnimationTrack(AnimationTrack& track, uint16_t entries);
// Releases the block if there is one.
void FreeAnimationTrack(AnimationTrack& track);
// Host view of the entries; the track must hold a block.
TrackEntry* TrackEntries(const AnimationTrack& track);

// Writes entries start .. start + count - 1, entry start + i being
// pose + (delta * i) / count field by field (32-bit product, division towards
// zero, 16-bit fields wrapping), then moves the pose to the last entry written.
// A track without a block ends the program with "No hay memoria suficiente";
// entries beyond the block's capacity, or a count of 0, with "Error interno".
void BuildTrackSegment(uint16_t count, uint16_t start, AnimationTrack& track, ObjectPose& pose,
                       int16_t dAngle1, int16_t dAngle2, int16_t dColumn, int16_t dRow,
                       int32_t dDistance);

// The screen box of an object's last render: smallest column and row, largest
// column and row plus 1. Unclamped: an object off the screen gives a box off it.
struct ScreenBox {
  int16_t minColumn;
  int16_t minRow;
  int16_t endColumn;
  int16_t endRow;
};

// What RunTrack needs of an object of any kind.
struct TrackedObject {
  ObjectPose* pose;
  // Draws the object at *pose into the DrawSurface and returns its screen box.
  ScreenBox (*render)(void* object);
  void* object;
};

// An object record with a pose and the screen box fields (minColumn, minRow,
// endColumn, endRow) that Render leaves in it.
template <class Object, void (*Render)(Object&)>
TrackedObject TrackObject(Object& object) {
  return {&object.pose,
          [](void* record) {
            Object& o = *static_cast<Object*>(record);
            Render(o);
            return ScreenBox{o.minColumn, o.minRow, o.endColumn, o.endRow};
          },
          &object};
}

// Plays entries 0 .. frames - 1 in real time over background (the far block of
// a 320 x 200 picture; seg 0 for none, a screen of colour 0): a frame whenever
// TickCount has moved on, skipping the entries of ticks that passed while
// drawing, the last entry always drawn. Only the object's box is put back from
// the background after each frame. Esc ends the run after the current frame.
// Returns the frames drawn. frames must be 1 .. the track's capacity, else
// "Error interno".
uint16_t RunTrack(uint16_t frames, const TrackedObject& object, const AnimationTrack& track,
                  dos::FarPtr background);

}  // namespace demo
