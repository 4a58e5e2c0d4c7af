// A scene's own blocks: any that cannot be had ends the program.
#pragma once

#include <cstdint>

#include "demo/runtime/fatal_error.h"
#include "doslib/far_memory.h"

namespace demo {

// A far block of `bytes` bytes; "No hay memoria suficiente" when DOS has none.
inline dos::FarPtr FarAllocOrEnd(uint32_t bytes) {
  dos::FarPtr block = dos::FarAlloc(bytes);
  if (block.seg == 0) FatalError(kNoMemory);
  return block;
}

}  // namespace demo
