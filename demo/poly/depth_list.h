// The DepthList: one process-wide array of (depth key, face number) entries that
// the polygon renderers fill per frame and sort farthest first. Its owner sizes
// it for the largest face count drawn while it exists.
#pragma once

#include <cstdint>

#include "demo/runtime/fatal_error.h"
#include "doslib/program.h"

namespace demo {

struct DepthEntry {
  int16_t key;
  uint16_t face;
};
static_assert(sizeof(DepthEntry) == 4);

// Host view of the list's far block; null while none is allocated.
extern DepthEntry* DepthList;
extern uint16_t DepthListCapacity;

// Room for capacity entries in DOS memory; "No hay memoria suficiente" when it
// cannot be had, "Error interno" while a list is still allocated.
void AllocDepthList(uint16_t capacity);
// Releases the list if one is allocated.
void FreeDepthList();

// Entry k of the list for the frame being built. The renderers call it for
// every face they enter; k at or past the capacity (or no list at all) is more
// faces than the owner planned for and ends the program with "Error interno".
// Inline: it runs for every entered face of every frame.
inline void PutDepthEntry(int16_t k, int16_t key, int16_t face) {
  if (k < 0 || uint16_t(k) >= DepthListCapacity) FatalError(kInternalError);
  DepthList[k] = {key, uint16_t(face)};
}

}  // namespace demo
