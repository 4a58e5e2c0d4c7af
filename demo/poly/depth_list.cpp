/*
 * Allocates and releases the far block behind the DepthList; the block's segment tells whether a
 * list exists, and pointer and capacity are set and cleared along with it.
 */
#include "demo/poly/depth_list.h"

#include "demo/runtime/far_block.h"
#include "demo/runtime/fatal_error.h"
#include "demo/runtime/kept_fresh.h"
#include "doslib/far_memory.h"

namespace demo {

DepthEntry* DepthList = nullptr;
uint16_t DepthListCapacity = 0;

namespace {

dos::FarPtr block{};

KeptFresh freshDepthList(DepthList);
KeptFresh freshDepthListCapacity(DepthListCapacity);
KeptFresh freshBlock(block);

}  // namespace

void AllocDepthList(uint16_t capacity) {
  if (block.seg != 0) FatalError(kInternalError);
  block = FarAllocOrEnd(uint32_t(capacity) * sizeof(DepthEntry));
  DepthList = reinterpret_cast<DepthEntry*>(dos::HostPtr(block));
  DepthListCapacity = capacity;
}

void FreeDepthList() {
  if (block.seg == 0) return;
  dos::FarFree(block);
  block = {};
  DepthList = nullptr;
  // With capacity 0, PutDepthEntry ends the program instead of writing through the null pointer.
  DepthListCapacity = 0;
}

}  // namespace demo
